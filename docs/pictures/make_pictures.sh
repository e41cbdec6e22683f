#!/bin/sh
# Makes the pictures of the documentation anew from the bundled examples: each example is
# copied into a folder of its own, refined by ks2k as its page says, and pictured by the
# program that shows it, played headless by the scripts beside this file. The pictures are
# written to OUTDIR under the names the pages show them by.
#
# Usage: sh docs/pictures/make_pictures.sh [OUTDIR]   (default: docs/pictures itself)
#   with the suite's programs on PATH (build/release/bin); ghostscript (gs) turns the Fourier
#   map's PostScript and rsvg-convert (librsvg2-bin) the reciprocal net's SVG into PNG.
# The windows start from a home folder of their own, so that no setting of yours (colours,
# preferences) enters the pictures.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-$here}
mkdir -p "$out"
out=$(cd "$out" && pwd)
for program in ks2k zorvek vantorel mirandel fourier rivelo gs rsvg-convert; do
  command -v "$program" > /dev/null || { echo "make_pictures.sh: $program is not on the PATH" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
HOME=$work/home
KESTRANE=$root
LC_ALL=C
export HOME KESTRANE LC_ALL
mkdir -p "$HOME"

# A copy of examples/$1 in a folder of its own, which becomes the working folder.
example() {
  rm -rf "${work:?}/$1"
  mkdir -p "$work/$1"
  cp -r "$root/examples/$1/." "$work/$1"
  cd "$work/$1"
}

# The plotting program's picture of profile file $1 through script $2, saved as $3.
plot() {
  KIT_SCRIPT="$here/$2" zorvek "$1" 960 600 > zorvek.log
  cp plot.png "$out/$3"
}

# PbSO4, X-rays: the model one cycle from its start, then the refined fit, whole and zoomed.
example pbso4_xray
sed -i 's/^ 20  0.10  0.70/  1  0.10  0.70/' pbso4.pcr
ks2k pbso4 > pbso4.log
plot pbso4.prf zorvek_zoom.script pbso4_start.png
example pbso4_xray
ks2k pbso4 > pbso4.log
plot pbso4.prf zorvek_plot.script pbso4_fit.png
plot pbso4.prf zorvek_zoom.script pbso4_fit_zoom.png

# MnO, neutrons: the nuclear and magnetic fit, and the refined moments in the viewer.
example antiferromagnet_mno_neutron
ks2k mno > mno.log
plot mno.prf zorvek_plot.script mno_fit.png
# Arrows of 0.4 of the moment (4.6 Bohr magnetons) keep neighbouring (111) sheets apart.
sed -i 's/ SCALE 1.0 / SCALE 0.4 /' mno2.vtl
KIT_SCRIPT="$here/vantorel_view.script" vantorel mno2.vtl > vantorel.log
cp view.png "$out/mno_moments.png"

# Pyrite, single crystal: with Prf = 3 and Fou = 3 on its output line the run writes the
# observed and calculated intensities (pyrite.prf) and the Fourier job (pyrite.inp, .fou).
example pyrite_single_crystal_neutron
sed -i '/^!Ipr/{n;s/.*/   0   0   1   0   1   0   0   0   0   3   0   0   0   0   3   0   0/}' pyrite.pcr
ks2k pyrite > pyrite.log
plot pyrite.prf zorvek_plot.script pyrite_fit.png
# The map writes the job's title beside its key, where a page has room for some 40 characters.
sed -i 's/^Titl .*/Titl  FeS2 (pyrite), neutrons 0.84 A/' pyrite.inp
KIT_SCRIPT="$here/mirandel_map.script" mirandel pyrite.inp > mirandel.log
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r60 -dTextAlphaBits=4 -dGraphicsAlphaBits=4 \
  -sOutputFile="$out/pyrite_map.png" map.ps

# The spinel's coordination polyhedra and the h0l net of the monoclinic crystal, from the
# viewers' own examples.
example vantorel
KIT_SCRIPT="$here/vantorel_view.script" vantorel spinel_polyhedra.vtl > vantorel.log
cp view.png "$out/spinel_polyhedra.png"
example rivelo
KIT_SCRIPT=h0l.script rivelo > rivelo.log
rsvg-convert -w 800 -f png -b white -o "$out/monoclinic_h0l.png" monoclinic.svg

echo "The pictures are in $out"
