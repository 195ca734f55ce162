// The tests draw real pixels with Qt, so the whole run shares one
// QGuiApplication on the offscreen platform: no display is needed.
#include <QByteArray>
#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
  testing::InitGoogleTest(&argc, argv);
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
