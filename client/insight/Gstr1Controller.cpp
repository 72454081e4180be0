#include "Gstr1Controller.h"

#include "Gstr1Files.h"
#include "InsightService.h"
#include "core/Numbers.h"
#include "ui/Format.h"

#include <QJsonArray>

namespace tavel::insight {

namespace {

QString rupees(const QJsonObject &summary, const char *key) {
    return ui::format::groupedMoney(core::toNumber(summary.value(QLatin1StringView(key)), 0));
}

} // namespace

Gstr1Controller::Gstr1Controller(QObject *parent)
    : QObject(parent)
    , m_loads([this](bool) { emit loadingChanged(); }) {
    setToday(QDate::currentDate());
}

Gstr1Controller::~Gstr1Controller() = default;

void Gstr1Controller::setSession(core::Session *session) {
    if (m_session == session)
        return;
    m_session = session;
    emit sessionChanged();
}

void Gstr1Controller::setToday(QDate today) {
    m_today = today;
    const gstr1::PeriodChip month = gstr1::thisMonth(today);
    m_from = month.from;
    m_to = month.to;
    emit rangeChanged();
}

void Gstr1Controller::setFrom(const QString &from) {
    if (m_from == from)
        return;
    m_from = from;
    emit rangeChanged();
}

void Gstr1Controller::setTo(const QString &to) {
    if (m_to == to)
        return;
    m_to = to;
    emit rangeChanged();
}

QVariantList Gstr1Controller::chips() const {
    QVariantList list;
    for (const gstr1::PeriodChip &c : gstr1::periodChips(m_today))
        list.append(QVariantMap{{QStringLiteral("label"), c.label},
                                {QStringLiteral("from"), c.from},
                                {QStringLiteral("to"), c.to},
                                {QStringLiteral("selected"), c.from == m_from && c.to == m_to}});
    return list;
}

void Gstr1Controller::chooseChip(int index) {
    const QList<gstr1::PeriodChip> list = gstr1::periodChips(m_today);
    if (index < 0 || index >= list.size())
        return;
    m_from = list.at(index).from;
    m_to = list.at(index).to;
    emit rangeChanged();
}

void Gstr1Controller::generate() {
    InsightService *service = InsightService::of(m_session);
    if (!service || loading())
        return;
    m_report.reset();
    emit reportChanged();
    const QString from = m_from;
    const QString to = m_to;
    m_loads.start(service->gstr1(from, to), this,
                  [this, from, to](core::Outcome<QJsonValue> outcome) {
                      if (outcome.ok() && outcome.value->isObject()) {
                          m_report = outcome.value->toObject();
                          m_reportFrom = from;
                          m_reportTo = to;
                      } else {
                          emit notify(QStringLiteral("Failed to fetch GSTR data. Please try again."),
                                      QStringLiteral("error"));
                      }
                      emit reportChanged();
                  });
}

QVariantList Gstr1Controller::cards() const {
    if (!m_report)
        return {};
    const QJsonObject s = m_report->value(u"summary").toObject();
    const auto card = [](const QString &title, const QString &value, const QString &subtitle) {
        return QVariantMap{{QStringLiteral("title"), title},
                           {QStringLiteral("value"), value},
                           {QStringLiteral("subtitle"), subtitle}};
    };
    return {card(QStringLiteral("B2B Invoices"), core::jsonText(s.value(u"b2b_count")),
                 QStringLiteral("Registered customers")),
            card(QStringLiteral("B2C Invoices"), core::jsonText(s.value(u"b2c_count")),
                 QStringLiteral("Walk-in / unregistered")),
            card(QStringLiteral("Total Taxable Value"), rupees(s, "total_taxable"),
                 QStringLiteral("After discounts")),
            card(QStringLiteral("Total Tax Collected"), rupees(s, "total_tax"),
                 QStringLiteral("CGST + SGST + IGST"))};
}

QVariantList Gstr1Controller::breakdown() const {
    if (!m_report)
        return {};
    const QJsonObject s = m_report->value(u"summary").toObject();
    const auto box = [](const QString &label, const QString &value, const QString &note) {
        return QVariantMap{{QStringLiteral("label"), label},
                           {QStringLiteral("value"), value},
                           {QStringLiteral("note"), note}};
    };
    return {box(QStringLiteral("CGST"), rupees(s, "total_cgst"), QStringLiteral("Intra-state only")),
            box(QStringLiteral("SGST"), rupees(s, "total_sgst"), QStringLiteral("Intra-state only")),
            box(QStringLiteral("IGST"), rupees(s, "total_igst"), QStringLiteral("Inter-state only"))};
}

QString Gstr1Controller::b2bLabel() const {
    const QJsonObject s = m_report ? m_report->value(u"summary").toObject() : QJsonObject();
    return QStringLiteral("B2B CSV (%1 invoices)").arg(core::jsonText(s.value(u"b2b_count")));
}

QString Gstr1Controller::b2cLabel() const {
    const QJsonObject s = m_report ? m_report->value(u"summary").toObject() : QJsonObject();
    return QStringLiteral("B2C CSV (%1 invoices)").arg(core::jsonText(s.value(u"b2c_count")));
}

QString Gstr1Controller::reportPeriod() const {
    if (!m_report)
        return {};
    return m_reportFrom + QStringLiteral(" to ") + m_reportTo;
}

QStringList Gstr1Controller::instructions() const {
    // The threshold in force for the invoices of the report held, else of today.
    const QString today = m_today.toString(u"yyyy-MM-dd");
    const QString threshold = m_report ? gstr1::b2cLargeThreshold(m_reportFrom, m_reportTo)
                                       : gstr1::b2cLargeThreshold(today, today);
    return {QStringLiteral("Log in to %1 → Returns → GSTR-1").arg(portalAddress()),
            QStringLiteral("Select the tax period matching your export date range"),
            QStringLiteral("Upload B2B CSV under \"4A, 4B, 4C, 6B, 6C – B2B Invoices\""),
            QStringLiteral("Upload B2C CSV under \"5A, 5B – B2C Large\" (invoices >%1) or \"7 – B2C "
                           "Small\"")
                .arg(threshold),
            QStringLiteral("Verify the totals match this report before submitting"),
            QStringLiteral("File GSTR-1 by the 11th of the following month (monthly filers)")};
}

bool Gstr1Controller::save(const QByteArray &content, const QString &fileName) {
    InsightService *service = InsightService::of(m_session);
    if (!service)
        return false;
    try {
        service->saveFile(content, fileName);
        return true;
    } catch (const std::exception &) {
        emit notify(QStringLiteral("Could not save %1").arg(fileName), QStringLiteral("error"));
        return false;
    }
}

void Gstr1Controller::downloadCsv(const QString &section) {
    if (!m_report)
        return;
    QJsonArray rows;
    if (section == u"B2B" || section == u"ALL")
        for (const QJsonValue &v : m_report->value(u"b2b").toArray())
            rows.append(v);
    if (section == u"B2C" || section == u"ALL")
        for (const QJsonValue &v : m_report->value(u"b2c").toArray())
            rows.append(v);
    if (section != u"B2B" && section != u"B2C" && section != u"ALL")
        return;
    if (rows.isEmpty()) {
        emit notify(QStringLiteral("No %1 invoices in this period").arg(section),
                    QStringLiteral("info"));
        return;
    }
    if (save(gstr1::invoiceCsv(rows).toUtf8(),
             gstr1::csvFileName(section, m_reportFrom, m_reportTo)))
        emit notify(QStringLiteral("Downloaded %1 %2 invoices").arg(rows.size()).arg(section),
                    QStringLiteral("success"));
}

void Gstr1Controller::downloadJson() {
    if (!m_report)
        return;
    if (save(gstr1::reportJson(*m_report), gstr1::jsonFileName(m_reportFrom, m_reportTo)))
        emit notify(QStringLiteral("Downloaded GSTR-1 JSON"), QStringLiteral("success"));
}

void Gstr1Controller::downloadPortalJson() {
    if (!m_report)
        return;
    if (save(gstr1::portalJson(*m_report, m_reportTo),
             gstr1::portalFileName(m_reportFrom, m_reportTo)))
        emit notify(QStringLiteral("Downloaded GSTR-1 portal JSON"), QStringLiteral("success"));
}

} // namespace tavel::insight
