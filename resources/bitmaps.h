// The bitmaps stored with the program.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace dovrel {

// One of the skinned controls' images ("ID_1_UP", "ID_1_OVR", "ID_1_DWN",
// "CHK_0", "CHK_1"), 24-bit, pure green where it is transparent.
QImage SkinBitmap(const QString& name);

// The program's picture (the diary), shown in the windows' white band.
QPixmap ProgramPicture();
// The small diary picture of the recent-diaries rows.
QIcon DiaryIcon();
// The windows' icon.
QIcon ProgramIcon();

// The workspace's pictures, 20 x 20 with a double-density version:
// "tree_diary", "tree_settings", "tree_entry", "tree_text", "tree_image" for
// the entry tree and "tool_new_entry", "tool_add_text", "tool_add_image",
// "tool_search", "tool_delete" for its toolbar; and the text editor's
// toolbar glyphs, 16 x 16 with a double-density version: "edit_clear",
// "edit_import", "edit_export", "edit_print", "edit_cut", "edit_copy",
// "edit_paste", "edit_undo", "edit_bold", "edit_italic", "edit_underline",
// "edit_align_left", "edit_align_center", "edit_align_right", "edit_bullets",
// "edit_colour".
QIcon WorkspaceIcon(const QString& name);

// The Image page's toolbar glyphs, 16 x 16 with a double-density version:
// "image_clear", "image_import", "image_export", "image_print", "image_copy",
// "image_paste", "image_stretch", "image_full_screen", and "image_close" for
// the full-screen window's close buttons.
QIcon ImageToolIcon(const QString& name);

}  // namespace dovrel
