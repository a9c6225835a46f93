// Makes a line edit a password box: letters become capitals as they are
// typed and every character shows as a bullet.
#pragma once

class QLineEdit;

namespace dovrel {

void MakePasswordBox(QLineEdit* edit, int maxLength);

// Letters become capitals as they are typed (one character for one, so the
// length never changes).
void MakeUpperCaseBox(QLineEdit* edit);

}  // namespace dovrel
