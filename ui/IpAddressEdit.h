// An IPv4 address control: four fields of up to three digits between dots. A blank field counts
// as 0; a value above 255 becomes 255 when the field is left or read.
//
// Typing goes on from field to field as a user expects: three digits fill a field and move on,
// a dot moves on (but a dot right after a field filled itself is the dot the user meant for
// that move, not another one), a field that holds only "0" takes the digit typed in its place.
// An address pasted or typed whole into any field is spread over the fields from there.
#pragma once

#include <QFrame>
#include <array>
#include <cstdint>

class QLineEdit;

namespace fenk {

class CIpAddressEdit : public QFrame {
  Q_OBJECT

 public:
  explicit CIpAddressEdit(QWidget* parent = nullptr);

  // First octet in the most significant byte.
  void SetAddress(uint32_t address);
  uint32_t GetAddress() const;
  // Empties all four fields.
  void ClearAddress();
  // The fields, as typed.
  QString Text() const;
  QLineEdit& Field(int index) const { return *m_fields[index]; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FocusField(int index, bool atEnd);
  int IndexOf(const QObject* field) const;
  // What the user put into field `index`: a leading zero dropped, a full field moving on, and
  // a dotted address spread over the fields from `index` on.
  void OnFieldEdited(int index, const QString& text);

  std::array<QLineEdit*, 4> m_fields{};
  // The last key filled a field and moved the typing on: a dot now only confirms that move.
  bool m_bMovedOnFull = false;
};

}  // namespace fenk
