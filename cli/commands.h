// Sub-commands of the dovrel-cli tool. Each returns the process exit status.
#pragma once

namespace dovrel::cli {

// dump [--filter EXPR] FILE
int RunDump(int argc, char** argv);
// resave IN OUT [--merge]
int RunResave(int argc, char** argv);
// rtf2html [--option NAME]... [FILE|-]
int RunRtf2Html(int argc, char** argv);
// export DIARY OUTDIR [--templates DIR]; argv0 locates the installed templates
int RunExport(int argc, char** argv, const char* argv0);
// add-image DIARY ENTRY_KEY FILE...
int RunAddImage(int argc, char** argv);
// search DIARY [--field F] [--kind K] [--from DATE] [--to DATE] TEXT
int RunSearch(int argc, char** argv);
// encrypt DIARY --password-file F
int RunEncrypt(int argc, char** argv);
// decrypt DIARY --password-file F
int RunDecrypt(int argc, char** argv);
#ifdef DOVREL_CLI_RICHTEXT
// rtf2text [FILE|-]
int RunRtf2Text(int argc, char** argv);
// rtf-resave [FILE|-]
int RunRtfResave(int argc, char** argv);
// export-md DIARY OUTDIR [--filter EXPR]
int RunExportMarkdown(int argc, char** argv);
// import DIARY [--dry-run] FOLDER-OR-FILE...
int RunImport(int argc, char** argv);
// export-pdf DIARY OUT.pdf [--filter EXPR] [--page-size A4|Letter]
int RunExportPdf(int argc, char** argv);
#endif

}  // namespace dovrel::cli
