#pragma once

#include "core/platform/clipboard.h"

#include <QStringList>

namespace velbay::test {

// Keeps every text put on it, oldest first, instead of touching the machine's clipboard.
class FakeClipboard final : public Clipboard {
public:
    void setText(const QString& text) override { m_copied.append(text); }
    const QStringList& copied() const { return m_copied; }

private:
    QStringList m_copied;
};

}  // namespace velbay::test
