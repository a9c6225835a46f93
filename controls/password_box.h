// Makes a line edit a password box: letters become capitals as they are
// typed, characters the diary cannot store are refused and every character
// shows as a bullet.
#pragma once

class QLineEdit;

namespace dovrel {

void MakePasswordBox(QLineEdit* edit, int maxLength);

// Letters become capitals as they are typed (one character for one), and
// characters the diary's code page cannot hold are refused.
void MakeUpperCaseBox(QLineEdit* edit);

}  // namespace dovrel
