// stridula-docs OUT_DIR FILE.md...: renders Markdown documents to HTML pages
// (OUT_DIR/<name>.html) for the application's Help menu. Run by the build.
#include <cstdio>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT_DIR FILE.md...\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");  // fonts need a GUI application, not a display
  QGuiApplication app(argc, argv);
  const QString out = QString::fromLocal8Bit(argv[1]);
  for (int i = 2; i < argc; ++i) {
    const QString in = QString::fromLocal8Bit(argv[i]);
    QFile source(in);
    if (!source.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "stridula-docs: cannot read %s\n", argv[i]);
      return 1;
    }
    QTextDocument doc;
    doc.setMarkdown(QString::fromUtf8(source.readAll()));
    const QString title = doc.firstBlock().text();
    QString html = doc.toHtml();
    html.replace("<head>", "<head><title>" + title.toHtmlEscaped() + "</title>");
    QFile page(out + "/" + QFileInfo(in).completeBaseName() + ".html");
    if (!page.open(QIODevice::WriteOnly | QIODevice::Truncate) || page.write(html.toUtf8()) < 0) {
      std::fprintf(stderr, "stridula-docs: cannot write %s\n", qPrintable(page.fileName()));
      return 1;
    }
  }
  return 0;
}
