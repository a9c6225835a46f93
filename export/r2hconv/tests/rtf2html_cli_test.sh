#!/bin/sh
# dovrel-cli rtf2html: exact bytes on standard output, options, exit statuses.
# Usage: rtf2html_cli_test.sh PATH-TO-dovrel-cli
cli=$1
passed=0
failed=0

check() {  # name, expected, actual
    if [ "$2" = "$3" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAILED: %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"
    fi
}

printf '{\\rtf1 \\b a\\i b\\par}' > doc.rtf
check "file, bytes" "$(printf '<B>a</B><B><I>b</I></B><BR>\r\n\r\n' | od -An -c)" \
    "$("$cli" rtf2html doc.rtf | od -An -c)"
check "standard input" "$(printf 'x&amp;y\r\n' | od -An -c)" \
    "$(printf 'x&y' | "$cli" rtf2html - | od -An -c)"
check "no file means standard input" "$(printf 'q\r\n' | od -An -c)" \
    "$(printf 'q' | "$cli" rtf2html | od -An -c)"
check "options" "$(printf '<B>a<I>b</I></B><BR>\r\n\r\n' | od -An -c)" \
    "$("$cli" rtf2html --option optimize --option=onlyDefiniteOpt doc.rtf | od -An -c)"

printf '{\\rtf1 Za\\u380?\\u243?\\u322?\\u263? \\u-10179?\\u-8704?}' > unicode.rtf
check "characters outside the code page" "$(printf 'Za&#380;\363&#322;&#263; &#128512;\r\n' | od -An -c)" \
    "$("$cli" rtf2html unicode.rtf | od -An -c)"

printf '{\\rtf1 a\\'"'"'zz}' > bad.rtf
"$cli" rtf2html bad.rtf > out.txt 2> err.txt
check "conversion error status" 1 $?
check "conversion error output" "" "$(cat out.txt)"
grep -q "is not an escaped byte" err.txt
check "conversion error message" 0 $?

"$cli" rtf2html missing.rtf > /dev/null 2> err.txt
check "missing file status" 1 $?
grep -q "cannot open 'missing.rtf'" err.txt
check "missing file message" 0 $?

"$cli" rtf2html --option > /dev/null 2>&1
check "option without a name" 2 $?
"$cli" rtf2html a.rtf b.rtf > /dev/null 2>&1
check "two files" 2 $?
"$cli" rtf2html --bogus doc.rtf > /dev/null 2>&1
check "unknown option" 2 $?

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
