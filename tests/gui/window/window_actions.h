// What the window tests do to the real window and read off it: a click on a button, the window
// shown and active, the rows' addresses and the engine picker's titles.
#pragma once

#include "window_fixture.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QStringList>
#include <QTest>
#include <string>
#include <vector>

namespace vestrel::test {

inline void Click(const WindowUnderTest& w, const char* name) {
    auto* button = w.Find<QAbstractButton>(name);
    QVERIFY2(button != nullptr, name);
    button->click();
}

// Shows the window and waits until it is the active one, as keys and menus need.
inline void ShowActive(WindowUnderTest& w) {
    w.window->show();
    w.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
}

// The rows' addresses in the list's order.
inline std::vector<std::string> RowUrls(const WindowUnderTest& w) {
    std::vector<std::string> urls;
    for (const ResultRow& row : w.window->Core().Rows().Rows()) {
        urls.push_back(row.Url);
    }
    return urls;
}

// The engine picker's titles, top to bottom.
inline QStringList PickerTitles(const WindowUnderTest& w) {
    QStringList titles;
    const auto* picker = w.Find<QListWidget>("lbEngines");
    for (int i = 0; i < picker->count(); ++i) {
        titles << picker->item(i)->text();
    }
    return titles;
}

} // namespace vestrel::test
