/*
 * Joins four line edits into one control and converts between their text and a 32-bit number. Key
 * presses reach the event filter first, which handles dots, blanks and Backspace at the start of a
 * field. Digits and pastes go on to the line edit and come back through textEdited to
 * OnFieldEdited, which spreads an address or moves the focus. The two share m_bMovedOnFull and
 * rely on that order.
 */
#include "ui/IpAddressEdit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <utility>

namespace fenk {
namespace {

// Room for an address pasted whole, with blanks around it ("255.255.255.255" is 15 long).
constexpr int kMaxPastedLength = 32;

// Blank text converts to 0 and 300 comes out as 255, so callers get 0 to 255 for whatever digits
// are typed.
int OctetOf(const QLineEdit& field) { return std::min(field.text().toInt(), 255); }

}  // namespace

CIpAddressEdit::CIpAddressEdit(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Sunken);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 0, 2, 0);
  layout->setSpacing(0);
  // Up to three digits; or a whole dotted address, pasted, which is spread over the fields.
  auto* digits = new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("\\d{0,3}|\\s*\\d{0,3}(\\.\\d{0,3}){1,3}\\s*")), this);
  for (size_t i = 0; i < m_fields.size(); ++i) {
    if (i > 0) {
      auto* dot = new QLabel(QStringLiteral("."), this);
      dot->setForegroundRole(QPalette::Text);
      layout->addWidget(dot);
    }
    auto* field = new QLineEdit(this);
    field->setObjectName(QStringLiteral("octet-%1").arg(i));
    field->setFrame(false);
    // A limit of three would cut a pasted address before OnFieldEdited could split it; the
    // validator holds plain digits to three.
    field->setMaxLength(kMaxPastedLength);
    field->setValidator(digits);
    field->setAlignment(Qt::AlignCenter);
    field->setMinimumWidth(0);
    field->installEventFilter(this);
    // Leaving a field rewrites "007" as 7 and 300 as 255, while a blank stays blank. setText does
    // not emit textEdited, so OnFieldEdited is not called again.
    connect(field, &QLineEdit::editingFinished, field, [field] {
      if (!field->text().isEmpty()) {
        field->setText(QString::number(OctetOf(*field)));
      }
    });
    connect(field, &QLineEdit::textEdited, this,
            [this, i](const QString& text) { OnFieldEdited(static_cast<int>(i), text); });
    layout->addWidget(field, 1);
    m_fields[i] = field;
  }
  setFocusProxy(m_fields[0]);
}

void CIpAddressEdit::SetAddress(uint32_t address) {
  for (size_t i = 0; i < m_fields.size(); ++i) {
    // The shift runs 24, 16, 8, 0, so 0xC0A80001 fills the fields with 192, 168, 0 and 1.
    m_fields[i]->setText(QString::number((address >> (24 - 8 * i)) & 0xFFu));
  }
}

uint32_t CIpAddressEdit::GetAddress() const {
  uint32_t address = 0;
  for (const QLineEdit* field : m_fields) {
    address = (address << 8) | static_cast<uint32_t>(OctetOf(*field));
  }
  return address;
}

void CIpAddressEdit::ClearAddress() {
  for (QLineEdit* field : m_fields) {
    field->clear();
  }
}

QString CIpAddressEdit::Text() const {
  QStringList parts;
  for (const QLineEdit* field : m_fields) {
    parts << field->text();
  }
  return parts.join(QLatin1Char('.'));
}

int CIpAddressEdit::IndexOf(const QObject* field) const {
  for (size_t i = 0; i < m_fields.size(); ++i) {
    if (m_fields[i] == field) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void CIpAddressEdit::OnFieldEdited(int index, const QString& text) {
  if (text.contains(QLatin1Char('.'))) {
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    int last = index;
    for (int part = 0; part < parts.size() && index + part < 4; ++part) {
      last = index + part;
      const QString& octet = parts[part];
      m_fields[last]->setText(octet.isEmpty() ? octet : QString::number(octet.toInt()));
    }
    FocusField(last, true);
    return;
  }
  QLineEdit* field = m_fields[index];
  // "0" and a digit typed after it: the digit was meant in the zero's place.
  if (text.size() > 1 && text.startsWith(QLatin1Char('0'))) {
    field->setText(QString::number(text.toInt()));
    field->setCursorPosition(field->text().size());
    return;
  }
  // Three digits fill a field: typing goes on in the next one.
  if (text.size() == 3 && index < 3 && field->cursorPosition() == 3) {
    FocusField(index + 1, false);
    // Set after the filter has let the filling key through, so the flag lasts until the next key
    // press.
    m_bMovedOnFull = true;
  }
}

void CIpAddressEdit::FocusField(int index, bool atEnd) {
  QLineEdit* field = m_fields[index];
  field->setFocus();
  if (atEnd) {
    field->setCursorPosition(field->text().size());
  } else {
    // With the old octet selected, the next digit typed replaces it.
    field->selectAll();
  }
}

bool CIpAddressEdit::eventFilter(QObject* watched, QEvent* event) {
  const int index = IndexOf(watched);
  if (index < 0 || event->type() != QEvent::KeyPress) {
    return QFrame::eventFilter(watched, event);
  }
  const auto* key = static_cast<QKeyEvent*>(event);
  const QLineEdit* field = m_fields[index];
  // Modifiers return before the flag is taken: where a dot needs Shift, pressing Shift would
  // otherwise clear it and the dot would skip a field.
  if (key->key() == Qt::Key_Shift || key->key() == Qt::Key_Control || key->key() == Qt::Key_Alt ||
      key->key() == Qt::Key_Meta) {
    return QFrame::eventFilter(watched, event);
  }
  // Any other key uses up the flag. After 192 fills a field, the first dot is swallowed and a
  // second one moves on.
  const bool movedOnFull = std::exchange(m_bMovedOnFull, false);
  // A dot or a blank moves on to the next field, unless the field before filled itself and
  // moved on already; Backspace at the start goes back.
  if (key->text() == QLatin1String(".") || key->key() == Qt::Key_Space) {
    if (!movedOnFull && index < 3) {
      FocusField(index + 1, false);
    }
    return true;
  }
  if (key->key() == Qt::Key_Backspace && field->cursorPosition() == 0 &&
      !field->hasSelectedText() && index > 0) {
    FocusField(index - 1, true);
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace fenk
