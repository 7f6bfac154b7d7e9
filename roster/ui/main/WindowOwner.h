#pragma once

class QWidget;
class QWindow;

namespace tolvaren {

// Makes a top-level window transient for owner, a window of ours or the host's: the window
// manager keeps it above its owner, and an activated owner does not come over it.
void OwnWindow(QWidget& window, QWindow& owner);

}  // namespace tolvaren
