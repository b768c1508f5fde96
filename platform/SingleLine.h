#pragma once
// One-line fields of both programs.
#include <QLineEdit>
#include <QValidator>

#include "common/Text.h"

namespace platform {

// A pasted line break never makes it into the field: sent in a command, it
// would make the rest of the field a command of its own; written to a file, a
// line of its own. A copied spreadsheet cell ends in one, so those at the ends
// of a paste are dropped; lines pasted together stay together, a blank
// between them, for the user to see and trim (kv::asOneLine).
class OneLineValidator : public QValidator {
public:
    explicit OneLineValidator(QLineEdit *field) : QValidator(field), last_(field->text()) {}
    State validate(QString &input, int &pos) const override {
        input = kv::asOneLine(last_, input, &pos);
        last_ = input;
        return Acceptable;
    }

private:
    mutable QString last_;  // the text before the edit under way
};

inline void keepOneLine(QLineEdit *e) { e->setValidator(new OneLineValidator(e)); }

}  // namespace platform
