/*
 * Turns one print document into PDF bytes while the caller waits in a local event loop: a fresh
 * page loads the document, prints it with the layout and range from the two helpers, and the
 * callback's bytes are returned.
 */
#include "app/pdf/pdf_renderer.h"

#include <QEventLoop>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageRanges>
#include <QPageSize>
#include <QTimer>
#include <QWebEnginePage>
#include <stdexcept>

#include "app/pdf/print_page.h"

namespace ostrel::pdf {

QPageLayout PrintPageLayout(core::TPaperSize paper) {
  const QPageSize size(paper == core::TPaperSize::Letter ? QPageSize::Letter : QPageSize::A4);
  return QPageLayout(size, QPageLayout::Portrait, QMarginsF(15, 15, 15, 20), QPageLayout::Millimeter);
}

QPageRanges PrintPageRanges(int maxPages) {
  QPageRanges ranges;
  // An empty QPageRanges stands for the whole document; 3 gives pages 1 to 3, and a negative count
  // means no limit, like 0.
  if (maxPages > 0) ranges.addRange(1, maxPages);
  return ranges;
}

std::string RenderPdf(const core::TPrintDocument& document, core::TPaperSize paper) {
  TPrintPage page;
  const int maxPages = document.maxPages;
  if (!page.Load(document)) throw std::runtime_error("the message could not be laid out for printing");
  QEventLoop loop;
  QByteArray pdf;
  bool done = false;
  page.Page()->printToPdf(
      [&](const QByteArray& result) {
        pdf = result;
        done = true;
        loop.quit();
      },
      PrintPageLayout(paper), PrintPageRanges(maxPages));
  QTimer::singleShot(120 * 1000, &loop, &QEventLoop::quit);
  // The callback may already have run, and a quit() before exec() would be lost.
  if (!done) loop.exec();
  // Also reached when the timer ended the wait: the bytes are then still empty.
  if (pdf.isEmpty()) throw std::runtime_error("the web engine gave no PDF");
  return pdf.toStdString();
}

}  // namespace ostrel::pdf
