#include "dialogs/PerBandFields.h"
#include "config/PerBandSettings.h"

#include <QLineEdit>
#include <QRegularExpression>

#include <utility>

namespace PerBandFields {

namespace {
constexpr double kThresholdHigh = 100;   // above it a threshold stands for "99.99"
constexpr double kThresholdLow = 1;      // below it "1.00"
const QString kThresholdHighText = QStringLiteral("99.99");
const QString kThresholdLowText = QStringLiteral("1.00");
constexpr double kPowerHigh = 1500;   // W; above it the power limit stands for "1500"
const QString kPowerHighText = QStringLiteral("1500");
const QString kPowerEmptyText = QStringLiteral("30");
}   // namespace

QString thresholdValue(const QString& text)
{
    const double value = PerBand::numericValue(text);
    if (value > kThresholdHigh)
        return kThresholdHighText;
    if (value < kThresholdLow)
        return kThresholdLowText;
    return text;
}

QString powerValue(const QString& text)
{
    if (PerBand::numericValue(text) > kPowerHigh)
        return kPowerHighText;
    if (text.isEmpty())
        return kPowerEmptyText;
    return text;
}

}   // namespace PerBandFields

namespace {
// A threshold: up to three digits and two decimals, blanks around it (as the tuner sends it).
// A power limit: up to four digits, whole watts.
const QRegularExpression& formOf(NumberFieldValidator::Kind kind)
{
    static const QRegularExpression threshold(QStringLiteral("^ *[0-9]{0,3}(\\.[0-9]{0,2})? *$"));
    static const QRegularExpression power(QStringLiteral("^[0-9]{0,4}$"));
    return kind == NumberFieldValidator::Threshold ? threshold : power;
}

bool hasDecimalSeparator(const QString& text)
{
    return text.contains(QLatin1Char('.')) || text.contains(QLatin1Char(','));
}
}   // namespace

NumberFieldValidator::NumberFieldValidator(Kind kind, QLineEdit* field, Refused refused)
    : QValidator(field), m_kind(kind), m_field(field), m_refused(std::move(refused)), m_text(field->text())
{
    const auto unblock = [this] { m_blockedWhy.clear(); };
    connect(field, &QLineEdit::textChanged, this, [this, unblock](const QString& text) {
        m_text = text;
        unblock();
    });
    connect(field, &QLineEdit::cursorPositionChanged, this, unblock);
    connect(field, &QLineEdit::editingFinished, this, unblock);
}

// Short, to fit the window's status text.
QString NumberFieldValidator::refusal(const QString& input) const
{
    static const QRegularExpression decimals(QStringLiteral("\\.[0-9]{3}"));
    if (m_kind == Threshold)
        return decimals.match(input).hasMatch() ? QStringLiteral("Two decimals at most")
                                                : QStringLiteral("Digits and . only");
    return hasDecimalSeparator(input) ? QStringLiteral("Whole watts only") : QStringLiteral("Digits only");
}

QValidator::State NumberFieldValidator::validate(QString& input, int&) const
{
    // A decimal comma (a keyboard or a habit of another locale) is the threshold's point.
    if (m_kind == Threshold)
        input.replace(QLatin1Char(','), QLatin1Char('.'));
    // After a refused character, what is typed next would be joined to the text before it.
    const bool blocked = !m_blockedWhy.isEmpty() && input.size() > m_text.size();
    if (!blocked && formOf(m_kind).match(input).hasMatch())
        return Acceptable;
    if (!blocked)
        m_blockedWhy = refusal(input);
    if (m_refused)
        m_refused(m_field, m_blockedWhy);
    return Invalid;
}
