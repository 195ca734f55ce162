// A stand-in for the desktop's file manager on the session bus: it owns
// org.freedesktop.FileManager1 and writes the URIs of every ShowItems call,
// one a line, to the file given. It prints "ready" once it owns the name.
//
//   qb_file_manager OUTFILE
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <cstdio>

namespace {

class FileManager : public QDBusVirtualObject {
 public:
  explicit FileManager(const QString& out) : out_(out) {}

  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"org.freedesktop.FileManager1\">"
        "<method name=\"ShowItems\"><arg type=\"as\" direction=\"in\"/>"
        "<arg type=\"s\" direction=\"in\"/></method></interface>");
  }

  bool handleMessage(const QDBusMessage& call, const QDBusConnection& bus) override {
    if (call.interface() != QLatin1String("org.freedesktop.FileManager1") ||
        call.member() != QLatin1String("ShowItems") || call.arguments().isEmpty())
      return false;
    QFile f(out_);
    if (f.open(QIODevice::Append)) {
      // The URIs as the bus carried them, as UTF-8 bytes.
      for (const QString& uri : call.arguments().first().toStringList())
        f.write(uri.toUtf8() + '\n');
    }
    f.close();
    bus.send(call.createReply());
    return true;
  }

 private:
  QString out_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: qb_file_manager OUTFILE\n");
    return 2;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  FileManager manager(QString::fromLocal8Bit(argv[1]));
  if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager) ||
      !bus.registerService(QStringLiteral("org.freedesktop.FileManager1"))) {
    std::fprintf(stderr, "qb_file_manager: cannot own org.freedesktop.FileManager1\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}
