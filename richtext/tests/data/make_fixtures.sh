#!/usr/bin/env bash
# Remakes the RTF fixtures from sample.md with the programs that write them
# (Debian packages pandoc, libreoffice-writer-nogui, abiword), each beside the
# plain text that the same program makes of its own RTF.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"

# pandoc does not embed pictures in RTF: its fixture is the text without one.
grep -v '^!\[' sample.md > "$work/nopicture.md"
pandoc -s --metadata title=Ferien "$work/nopicture.md" -o pandoc.rtf
pandoc -s --metadata title=Ferien "$work/nopicture.md" -t plain -o pandoc.txt

pandoc -s --metadata title=Ferien sample.md -o "$work/sample.odt"
cp dot.png "$work/"
pandoc -s --metadata title=Ferien sample.md -o "$work/sample.html"
soffice --headless --convert-to rtf --outdir "$work" "$work/sample.odt" >/dev/null
cp "$work/sample.rtf" libreoffice.rtf
soffice --headless --convert-to "txt:Text (encoded):UTF8" --outdir "$work" libreoffice.rtf >/dev/null
cp "$work/libreoffice.txt" libreoffice.txt

abiword --to=rtf -o abiword.rtf "$work/sample.html"
abiword --to=txt -o abiword.txt abiword.rtf

# Lists (nested, restarted, starting at 5), footnotes and tables with and
# without borders: LibreOffice from .odt, .docx and .html sources, pandoc,
# AbiWord from HTML.
pandoc -s --metadata title=Structure structure.md -o structure-pandoc.rtf
pandoc -s --metadata title=Structure structure.md -t plain -o structure-pandoc.txt
pandoc -s --metadata title=Structure structure.md -o "$work/structure.odt"
mkdir -p "$work/docx"
pandoc -s --metadata title=Structure structure.md -o "$work/docx/structure.docx"
pandoc -s --metadata title=Structure structure.md -o "$work/structure.html"
soffice --headless --convert-to rtf --outdir "$work" "$work/structure.odt" >/dev/null
cp "$work/structure.rtf" structure-libreoffice.rtf
soffice --headless --convert-to rtf --outdir "$work/docx" "$work/docx/structure.docx" >/dev/null
cp "$work/docx/structure.rtf" structure-docx.rtf
soffice --headless --infilter="HTML (StarWriter)" --convert-to rtf --outdir "$work" tables.html >/dev/null
cp "$work/tables.rtf" tables-libreoffice.rtf
for name in structure-libreoffice structure-docx tables-libreoffice; do
  soffice --headless --convert-to "txt:Text (encoded):UTF8" --outdir "$work" "$name.rtf" >/dev/null
  cp "$work/$name.txt" "$name.txt"
done
abiword --to=rtf -o structure-abiword.rtf "$work/structure.html"
abiword --to=txt -o structure-abiword.txt structure-abiword.rtf

# One HTML list of every number style, nested, started at four, restarted
# and adjacent to another: LibreOffice and AbiWord.
soffice --headless --infilter="HTML (StarWriter)" --convert-to rtf --outdir "$work" lists.html >/dev/null
cp "$work/lists.rtf" lists-libreoffice.rtf
abiword --to=rtf -o lists-abiword.rtf lists.html

# legacy-outline.rtf and japanese-starwriter.rtf are written by hand in the
# old list words; their .interop.txt files hold the lines LibreOffice shows
# for them as their list words mean them (it reads the originals' lists as
# one list, or without markers).
