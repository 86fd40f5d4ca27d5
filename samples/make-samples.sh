#!/usr/bin/env bash
# Renders the sample frames again with vexo-synth (./vexo synth builds it).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
synth=(../vexo synth)
"${synth[@]}" --type ean13 --digits 4006381333931 --out ean13.png
"${synth[@]}" --type upca --digits 036000291452 --colour --dark 20,30,60 --light 235,230,210 --out upca.png
"${synth[@]}" --type ean8 --digits 96385074 --span 0.45 --out ean8.png
"${synth[@]}" --type upce --digits 04252614 --span 0.4 --out upce.png
"${synth[@]}" --type ean13 --digits 5901234123457 --curve 100 --span 0.55 --gradient-x 0.3 --out curved-ean13.png
"${synth[@]}" --type ean13 --digits 9780201379624 --colour --blur 1.2 --out blurred-ean13.png
