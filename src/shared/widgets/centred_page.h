#pragma once

// The page of a screen whose content keeps a readable width on a wide window: the body stays at most
// `maxWidth` wide, in the middle of the page, inside `margins`:
//     auto* body = new QWidget;
//     auto* column = new QVBoxLayout(body);
//     ...
//     setBody(m_topBar, centredPage(body, kOpenBodyMaxWidth, {16, 16, 16, 16}));
#include <QMargins>

class QWidget;

namespace velbay {

// A new page holding `body` (owned by the page from now on).
QWidget* centredPage(QWidget* body, int maxWidth, const QMargins& margins = {});

}  // namespace velbay
