// Writing PDFs: a long report and a multi-page A4 document.
//   QT_QPA_PLATFORM=offscreen build/bench/documents/bench_documents

#include "documents/DocumentPdf.h"
#include "documents/ReportPdf.h"
#include "documents/SampleDocument.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace tavel::documents;

namespace {

// A report with the band, four cards and a table of N rows of six columns, written to PDF.
void BM_ReportPdf(benchmark::State &state) {
    const int rowCount = static_cast<int>(state.range(0));
    QList<QStringList> rows;
    rows.reserve(rowCount);
    for (int i = 0; i < rowCount; ++i) {
        rows.append({QStringLiteral("INV/2026-27/%1").arg(i, 5, 10, QLatin1Char('0')),
                     QStringLiteral("2026-03-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                     QStringLiteral("Customer %1").arg(i % 97), QString::number(i % 12 + 1),
                     QStringLiteral("%1.00").arg(i * 13 % 9000),
                     QStringLiteral("%1.50").arg(i * 7 % 900)});
    }
    qsizetype bytes = 0;
    int pages = 0;
    for (auto _ : state) {
        ReportPdf report;
        report.headerBand(QStringLiteral("Sales Report"), QStringLiteral("2026-03-01"),
                          QStringLiteral("2026-03-31"));
        const qreal y = report.summaryCards({{QStringLiteral("Revenue"), QStringLiteral("1.00")},
                                             {QStringLiteral("Invoices"), QStringLiteral("2")},
                                             {QStringLiteral("GST"), QStringLiteral("3.00")},
                                             {QStringLiteral("Average"), QStringLiteral("4.00")}},
                                            ReportPdf::firstCardsTop);
        report.table({QStringLiteral("Invoice"), QStringLiteral("Date"), QStringLiteral("Customer"),
                      QStringLiteral("Items"), QStringLiteral("Total"), QStringLiteral("GST")},
                     rows, y);
        const QByteArray pdf = report.finish();
        bytes = pdf.size();
        pages = report.pageCount();
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["pages"] = pages;
    state.counters["KiB"] = double(bytes) / 1024;
}
BENCHMARK(BM_ReportPdf)->Arg(10'000)->Unit(benchmark::kMillisecond);

// Page-to-PDF of an A4 document N pages tall: the whole document is painted once per page and
// clipped, so the cost grows with pages × lines painted.
void BM_A4DocumentPdf(benchmark::State &state) {
    const int pages = static_cast<int>(state.range(0));
    const int lines = int(pages * 297 * pxPerMm / SampleDocument::lineHeight) - 4;
    QStringList text;
    for (int i = 0; i < lines; ++i)
        text.append(QStringLiteral("Line %1 Basmati rice 5 kg\t₹ %2.00").arg(i).arg(i * 45));
    const SampleDocument document(DocumentKind::A4, QStringLiteral("Invoice – INV-1"), text);
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = DocumentPdf::write(document);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["pages"] = PagePlan::forPdf(document).pageCount();
    state.counters["KiB"] = double(bytes) / 1024;
}
BENCHMARK(BM_A4DocumentPdf)->Arg(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
