// An IPv4 address control: four fields of up to three digits between dots. A blank field counts
// as 0; a value above 255 becomes 255 when the field is left or read.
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

  std::array<QLineEdit*, 4> m_fields{};
};

}  // namespace fenk
