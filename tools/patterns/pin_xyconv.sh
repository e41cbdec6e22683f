#!/bin/sh
# Pins the points that xylib's xyconv (Debian's libxy-bin) reads from the fixtures of
# library/patterns in the layouts it knows (xyconv -l lists them), as an independent check
# of the pattern readers: for each fixture, library/patterns/tests/data/xyconv/<fixture>.xy
# holds xyconv's columns (for powder CIFs: 2theta, observed intensity, its deviation).
#   apt-get install -y libxy-bin; sh tools/patterns/pin_xyconv.sh
set -eu
cd "$(dirname "$0")/../.."
data=library/patterns/tests/data
out=$data/xyconv
command -v xyconv >/dev/null 2>&1 || { echo "pin_xyconv.sh: xyconv is not installed (apt-get install libxy-bin)" >&2; exit 2; }
mkdir -p "$out"
# type:fixture pairs; riet7 is xylib's reader of the DMC layout. The fixtures of several
# layouts of one content are written by tools/patterns/make_layout_fixtures.py; xyconv reads
# neither the XRDML document with namespace prefixes nor the "counts" element, which the
# tests compare with the same document's other layouts. The trap_* and cif_trap_* fixtures
# (comment and blank lines among the points, counts the data do not give, UDF counts outside
# fields of eight columns, the layouts of CIF) are written by tools/patterns/make_trap_fixtures.py.
for entry in riet7:dmc_sigmas.dat riet7:dmc_plain.dat riet7:dmc_sigmas_crlf.dat text:xy_free.xys text:xy_free_crlf.xys \
             text:xy_two_columns.xy uxd:uxd_counts.uxd uxd:uxd_counts_crlf.uxd uxd:uxd_tabs.uxd \
             philips_udf:udf_small.udf philips_udf:udf_small_crlf.udf xrdml:xrdml_one.xrdml xrdml:xrdml_one_crlf.xrdml \
             text:xy_no_title.xy text:xy_no_title.xye philips_udf:udf_free_columns.udf \
             xrdml:xrdml_layout_indented.xrdml xrdml:xrdml_layout_one_line.xrdml xrdml:xrdml_layout_spread.xrdml \
             xrdml:xrdml_layout_crlf.xrdml xrdml:xrdml_no_kbeta.xrdml \
             uxd:trap_comment.uxd uxd:trap_stepcnt.uxd uxd:trap_count_above.uxd text:trap_comments.xy \
             text:trap_comments_heading.xy riet7:trap_blank_line.dmc philips_udf:trap_blank_line.udf philips_udf:trap_free_columns.udf; do
  type=${entry%%:*}
  file=${entry#*:}
  xyconv -t "$type" -s "$data/$file" - | grep -v '^#' > "$out/$file.xy"
  echo "$file: $(wc -l < "$out/$file.xy") points"
done
# Powder CIFs: xyconv writes every column of the loop; the three the reader uses are kept.
for file in cif_small.cif cif_small_crlf.cif pbso4_prof.cif cif_trap_comments.cif cif_trap_text_field.cif \
            cif_trap_loop_on_a_line.cif cif_trap_no_blank_line.cif cif_trap_blank_lines.cif cif_trap_items_on_a_line.cif; do
  xyconv -t pdcif -s "$data/$file" - | awk -F '\t' '
    /^# proc_/ || /^# meas_/ { for (i = 1; i <= NF; i++) { n = $i; sub(/^# /, "", n); col[n] = i }; next }
    /^#/ || NF == 0 { next }
    { print $col["proc_2theta_corrected"] "\t" $col["proc_intensity_total"] "\t" $col["proc_intensity_total_err"] }' \
    > "$out/$file.xy"
  echo "$file: $(wc -l < "$out/$file.xy") points"
done
# CSV: xyconv reads the labeled header lines as rows with no angle; the scan points are kept.
for file in csv_small.csv csv_small_crlf.csv csv_heading_line.csv trap_no_count.csv trap_blank_line.csv; do
  xyconv -t csv -s "$data/$file" - | grep -v '^#' | grep -v '^nan' > "$out/$file.xy"
  echo "$file: $(wc -l < "$out/$file.xy") points"
done
# XRDML of several scans: xyconv gives one block a scan; the pattern holds their sums.
for file in xrdml_three_scans.xrdml; do
  xyconv -t xrdml -s "$data/$file" - | awk -F '\t' '
    /^#/ || NF < 2 { next }
    { if (!($1 in y)) order[n++] = $1; y[$1] += $2 }
    END { for (i = 0; i < n; i++) printf "%s\t%f\n", order[i], y[order[i]] }' > "$out/$file.xy"
  echo "$file: $(wc -l < "$out/$file.xy") points"
done
