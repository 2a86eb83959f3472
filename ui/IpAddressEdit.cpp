#include "ui/IpAddressEdit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <algorithm>

namespace fenk {
namespace {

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
  auto* digits =
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), this);
  for (size_t i = 0; i < m_fields.size(); ++i) {
    if (i > 0) {
      auto* dot = new QLabel(QStringLiteral("."), this);
      dot->setForegroundRole(QPalette::Text);
      layout->addWidget(dot);
    }
    auto* field = new QLineEdit(this);
    field->setObjectName(QStringLiteral("octet-%1").arg(i));
    field->setFrame(false);
    field->setMaxLength(3);
    field->setValidator(digits);
    field->setAlignment(Qt::AlignCenter);
    field->setMinimumWidth(0);
    field->installEventFilter(this);
    connect(field, &QLineEdit::editingFinished, field, [field] {
      if (!field->text().isEmpty()) {
        field->setText(QString::number(OctetOf(*field)));
      }
    });
    // Three digits fill a field: typing goes on in the next one.
    connect(field, &QLineEdit::textEdited, this, [this, i](const QString& text) {
      if (text.size() == 3 && i + 1 < m_fields.size()) {
        FocusField(static_cast<int>(i) + 1, false);
      }
    });
    layout->addWidget(field, 1);
    m_fields[i] = field;
  }
  setFocusProxy(m_fields[0]);
}

void CIpAddressEdit::SetAddress(uint32_t address) {
  for (size_t i = 0; i < m_fields.size(); ++i) {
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

void CIpAddressEdit::FocusField(int index, bool atEnd) {
  QLineEdit* field = m_fields[index];
  field->setFocus();
  if (atEnd) {
    field->setCursorPosition(field->text().size());
  } else {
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
  // A dot or a blank moves on to the next field; Backspace at the start goes back.
  if ((key->text() == QLatin1String(".") || key->key() == Qt::Key_Space) && index < 3) {
    FocusField(index + 1, false);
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
