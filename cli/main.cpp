// dovrel-cli: headless work on diary files.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "cli/cli_support.h"
#include "cli/commands.h"

namespace {

// Printed to standard output for help, and to standard error when no command or an unknown one is
// given. The commands between the DOVREL_CLI_RICHTEXT guards are listed only in a build that
// defines the macro, the same build in which main dispatches them.
const char kUsage[] =
    "Usage: dovrel-cli COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  dump [--filter EXPR] FILE\n"
    "      Print the records of the diary FILE in table order, one per line:\n"
    "      Key, eKey, Date, Type, Title, Description and Data, separated by tabs,\n"
    "      then 'pending N' with the number of pending changes. A null field\n"
    "      prints 'null'; Data prints as its length and SHA-256. With --filter,\n"
    "      only the records that the selection expression EXPR selects, e.g.\n"
    "      \"(Type = 2) OR (Type = 3)\".\n"
    "  resave IN OUT [--merge]\n"
    "      Read the diary IN and write it to OUT; with --merge, pending changes\n"
    "      are merged first, so OUT holds plain records.\n"
    "  rtf2html [--option NAME]... [FILE|-]\n"
    "      Convert one RTF document (FILE, or standard input for '-' or no FILE)\n"
    "      to HTML on standard output, byte for byte as the site export writes it.\n"
    "      Options (names as written, repeatable): noFonts (ignore fonts),\n"
    "      optimize (drop redundant tag pairs), onlyDefiniteOpt (with optimize:\n"
    "      leave out the face merge that is not always safe).\n"
    "  export DIARY OUTDIR [--templates DIR]\n"
    "      Write the HTML site of the diary file DIARY into OUTDIR/<diary title>/:\n"
    "      index.html, a page per entry, text and picture in html/, the pictures\n"
    "      and list icons in html/image/. DIR is the data folder holding\n"
    "      templates/html and Templates/image (default: the one installed with\n"
    "      dovrel-cli). Shows progress when standard error is a terminal.\n"
#ifdef DOVREL_CLI_RICHTEXT
    "  rtf2text [FILE|-]\n"
    "      Print the plain text of one RTF body (FILE, or standard input for '-'\n"
    "      or no FILE) as the text editor shows it, UTF-8, paragraphs separated\n"
    "      by CR LF. Input that is not RTF is read as plain text.\n"
    "  rtf-resave [FILE|-]\n"
    "      Read one RTF body as the text editor does and print what its Save\n"
    "      stores.\n"
    "  export-md DIARY OUTDIR [--filter EXPR]\n"
    "      Write the entries of DIARY (with --filter, those EXPR selects) as\n"
    "      Markdown: OUTDIR/<year>/<YYYY-MM-DD Title>.md with YAML front matter\n"
    "      (title, date with time and zone, the attachments' titles), each text\n"
    "      attachment as CommonMark under its title, each picture written beside\n"
    "      it as JPEG and linked with its description as alt text. What Markdown\n"
    "      cannot hold (colours, fonts) is left out, and a note on standard\n"
    "      error says what.\n"
    "  export-pdf DIARY OUT.pdf [--filter EXPR] [--page-size A4|Letter]\n"
    "      Write the entries of DIARY (with --filter, those EXPR selects) as a\n"
    "      PDF book: a title page (title, notes, created date, the range of\n"
    "      entry dates), the contents by year and month with page numbers, then\n"
    "      every entry under its date and time with its texts as the editor\n"
    "      shows them and its pictures across the page, their descriptions as\n"
    "      captions; page numbers in the footer, bookmarks for years, months and\n"
    "      entries, the title in the PDF's details. Letter or A4 as the locale\n"
    "      measures unless --page-size says. The file appears whole or not at all.\n"
    "  import DIARY [--dry-run] FOLDER-OR-FILE...\n"
    "      Add one entry per .md, .markdown or .txt file (a folder's files with\n"
    "      those of its sub-folders), dated from its front matter's date:, else\n"
    "      the first date in its name (2019-03-04, 20190304, 2019-03-04 08.15),\n"
    "      else its modification time; titled from its front matter, else its\n"
    "      first heading, else its name. The text becomes a text attachment,\n"
    "      each local picture it links a picture attachment; a file export-md\n"
    "      wrote gets its attachments back. A RedNotebook data folder gives an\n"
    "      entry per day of its month files, a Zim notebook one per page (dated\n"
    "      by its journal path, else its Creation-Date). A file that cannot be\n"
    "      read is reported and skipped (exit status 1); the others are added\n"
    "      in one save. --dry-run lists what would be made and changes nothing.\n"
#endif
    "  add-image DIARY ENTRY_KEY FILE...\n"
    "      Add one image attachment per JPEG FILE to the entry whose record has\n"
    "      the Key ENTRY_KEY, as the workspace's Add Image, Import Image and Save\n"
    "      do: the picture turned upright and encoded again at the diary's JPEG\n"
    "      quality, titled with the file's name without its extension. The diary\n"
    "      is written once, at the end; on any error nothing is changed.\n"
    "  search DIARY [--field Title|Description|Body] [--kind Entries|Text|Images]\n"
    "         [--from YYYY-MM-DD] [--to YYYY-MM-DD] TEXT\n"
    "      Filter and search the diary as the search window does, one line per\n"
    "      match in table order: Key, the date as 'd MMM yyyy' and Title (escaped\n"
    "      as dump does), separated by tabs. TEXT is matched anywhere in the\n"
    "      chosen field (default Title) with '*', '?' and '[...]' as wildcards;\n"
    "      letters a to z match either case. --kind and --from/--to restrict the\n"
    "      records as the window's filters do (one date alone keeps the diary's\n"
    "      first or last day as the other end). A malformed pattern prints the\n"
    "      window's message on standard error and exits with 1.\n"
    "  encrypt DIARY --password-file F\n"
    "      Encrypt the diary file DIARY in place with the passphrase on the\n"
    "      first line of F (8 to 256 characters, case-sensitive, any language).\n"
    "      From then on the file opens only with that passphrase, which\n"
    "      replaces the diary's password; a lost passphrase cannot be recovered.\n"
    "  decrypt DIARY --password-file F\n"
    "      Write the encrypted diary DIARY back as a plain diary file, in place,\n"
    "      without a password (set one in the program).\n"
    "  --help\n"
    "      Show this text.\n"
    "\n"
    "An encrypted diary is read by dump, resave, export, export-md, export-pdf,\n"
    "add-image, import and search with --password-file F (F's first line is\n"
    "the passphrase, UTF-8; at most 1 KiB of F is read; a diary encrypted by\n"
    "an earlier Dovrel takes its 10-character password there); a command that\n"
    "writes it keeps it encrypted. Without it they stop with \"error: the diary\n"
    "is encrypted: give its password with --password-file\". A passphrase is\n"
    "never taken from the command line itself.\n"
    "\n"
    "Commands that write a diary (resave, add-image, import, encrypt, decrypt)\n"
    "refuse one that a running Dovrel has open, and write nothing.\n"
    "\n"
    "Exit status: 0 on success, 1 when a file cannot be read, converted,\n"
    "exported or added, a search pattern is malformed or a password is wrong,\n"
    "2 for wrong usage or a malformed selection expression.\n";

}  // namespace

// argv[1] names the command. Each Run function receives only the arguments after it, as argc - 2
// and argv + 2, and its return value becomes the exit status. With no command at all, the usage
// goes to standard error and the status is 2.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string_view command = argv[1];
    // The bare word "help" is accepted here alongside --help and -h.
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Only these commands have --password-file taken out of their arguments before they run.
    // rtf2html, rtf2text and rtf-resave are absent, so their own parsers refuse --password-file as
    // an unknown option. In a build without DOVREL_CLI_RICHTEXT, export-md, import and export-pdf
    // still pass through this step and then reach the unknown-command message.
    static constexpr std::string_view kReadDiaries[] = {"dump",    "resave",  "export",    "add-image", "search",
                                                        "encrypt", "decrypt", "export-md", "import",    "export-pdf"};
    if (std::find(std::begin(kReadDiaries), std::end(kReadDiaries), command) != std::end(kReadDiaries)) {
        // rest is passed by reference, and argc is rebuilt from it, so the command sees the
        // argument count TakePasswordFile leaves. A nonzero status from it, such as a failed
        // password file, is returned at once and the command never runs.
        int rest = argc - 2;
        if (const int status = dovrel::cli::TakePasswordFile(rest, argv + 2)) return status;
        // Adding 2 keeps the offset that every dispatch line subtracts. For example, with argc 5
        // for "dump --password-file F d.diary", rest starts at 3. If TakePasswordFile leaves it at
        // 1, argc becomes 3 and RunDump receives one argument.
        argc = rest + 2;
    }
    // The first matching name returns. Names are compared exactly, so "Dump" or "dump " fall
    // through to the unknown-command message.
    if (command == "encrypt") return dovrel::cli::RunEncrypt(argc - 2, argv + 2);
    if (command == "decrypt") return dovrel::cli::RunDecrypt(argc - 2, argv + 2);
    if (command == "dump") return dovrel::cli::RunDump(argc - 2, argv + 2);
    if (command == "resave") return dovrel::cli::RunResave(argc - 2, argv + 2);
    if (command == "rtf2html") return dovrel::cli::RunRtf2Html(argc - 2, argv + 2);
    // export alone also receives argv[0], the path the program was started by.
    if (command == "export") return dovrel::cli::RunExport(argc - 2, argv + 2, argv[0]);
#ifdef DOVREL_CLI_RICHTEXT
    // These five exist only in a build with DOVREL_CLI_RICHTEXT. Otherwise their names fall
    // through to the unknown-command message.
    if (command == "rtf2text") return dovrel::cli::RunRtf2Text(argc - 2, argv + 2);
    if (command == "rtf-resave") return dovrel::cli::RunRtfResave(argc - 2, argv + 2);
    if (command == "export-md") return dovrel::cli::RunExportMarkdown(argc - 2, argv + 2);
    if (command == "import") return dovrel::cli::RunImport(argc - 2, argv + 2);
    if (command == "export-pdf") return dovrel::cli::RunExportPdf(argc - 2, argv + 2);
#endif
    if (command == "add-image") return dovrel::cli::RunAddImage(argc - 2, argv + 2);
    if (command == "search") return dovrel::cli::RunSearch(argc - 2, argv + 2);
    // The command is echoed as typed, followed by the full usage, and the status is 2 as for any
    // wrong usage.
    std::fprintf(stderr, "dovrel-cli: unknown command '%s'\n\n%s", argv[1], kUsage);
    return 2;
}
