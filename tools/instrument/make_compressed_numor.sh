#!/bin/sh
# Writes the compressed numor fixture of library/instrument/tests/data: the K3P
# numor compressed with Debian's ncompress (the ".Z" format of old numors).
# The tests extract it with "gzip -dc", which reads that format, and with 7z
# when it is installed. Run once: sh tools/instrument/make_compressed_numor.sh
set -e
data="$(dirname "$0")/../../library/instrument/tests/data"
compress -c "$data/numor_k3p.dat" > "$data/numor_k3p_012345.Z"
