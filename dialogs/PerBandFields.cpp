#include "dialogs/PerBandFields.h"
#include "config/PerBandSettings.h"

#include <QLineEdit>
#include <QRegularExpression>

#include <utility>

namespace {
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
    // After a refused character, a key typed next would be joined to the text before it. A paste
    // is an edit of its own.
    const bool blocked = !m_blockedWhy.isEmpty() && input.size() == m_text.size() + 1;
    const bool form = m_kind == Threshold ? PerBand::hasThresholdForm(input, true) : PerBand::hasPowerForm(input, true);
    if (!blocked && form)
        return Acceptable;
    if (!blocked)
        m_blockedWhy = refusal(input);
    if (m_refused)
        m_refused(m_field, m_blockedWhy);
    return Invalid;
}
