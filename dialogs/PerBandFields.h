#pragma once
// The number fields of the "Edit Configuration" window as the user types: what each field
// takes and the decimal comma. The forms and bounds of the values are the per-band settings'
// (config/PerBandSettings.h).
//
// A field keeps what the user typed while the user types; the value it stands for (the text,
// or its replacement within the bounds) is what the window stores. The replacement text is put
// into the field when the field is left, or before the window writes to the tuner.

#include <QString>
#include <QValidator>

#include <functional>

class QLineEdit;

// Takes a keystroke or a paste only when the field's text stays a number of the field's form; a
// decimal comma becomes the point in a threshold. A refused edit is reported (the field stays as
// it was), so that the window can tell the user why; nothing is ever dropped silently. Typing
// does not go on across a refused character either: "1.5" in the power field leaves "1", never
// "15". The field takes more keys again once the user deletes, moves the caret or leaves the
// field; a paste is always weighed on its own.
class NumberFieldValidator : public QValidator {
public:
    enum Kind { Threshold, Power };
    using Refused = std::function<void(QLineEdit* field, const QString& why)>;

    NumberFieldValidator(Kind kind, QLineEdit* field, Refused refused);
    State validate(QString& input, int& pos) const override;

private:
    QString refusal(const QString& input) const;

    Kind m_kind;
    QLineEdit* m_field;
    Refused m_refused;
    QString m_text;                 // the field's text as last accepted
    mutable QString m_blockedWhy;   // non-empty: the typing run ended at a refused character
};
