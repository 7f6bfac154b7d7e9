#pragma once

#include <Qt>

namespace tolvaren {

// The Windows virtual-key code of a Qt key (Enter 13, Esc 27, Delete 46, F2 113, "A" 65), as the
// sheet's OnKeyDown and the module's key handlers expect; 0 for keys without one.
int WindowsKeyCode(int qtKey);
// The shift state of those handlers: 1 Shift, 2 Ctrl, 4 Alt.
int WindowsShiftState(Qt::KeyboardModifiers modifiers);

}  // namespace tolvaren
