#pragma once

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <string_view>

#include "loader_window.h"

// What the tests of the loader's Qt window read of it, and wait for.
namespace brenvale::upload::testing {

// The panel has shown what its last look at the ports found.
inline bool LookDone(LoaderWindow& window) {
  return QTest::qWaitFor([&] { return window.Panel().Looked() && !window.Panel().Looking(); },
                         5000);
}

inline QString Label(const LoaderWindow& window, std::string_view name) {
  return static_cast<QLabel*>(window.Control(name))->text();
}

inline QString Report(const LoaderWindow& window) {
  return static_cast<QPlainTextEdit*>(window.Control("Report"))->toPlainText();
}

}  // namespace brenvale::upload::testing
