/*
 * Holds a page's title and runs its OnInitDialog hook at most once, on demand.
 */
#include "ui/PropertyPage.h"

namespace fenk {

CPropertyPage::CPropertyPage(const QString& title, QWidget* parent)
    : QWidget(parent), m_strTitle(title) {}

void CPropertyPage::EnsureInitialized() {
  if (!m_bInitialized) {
    m_bInitialized = true;
    OnInitDialog();
  }
}

}  // namespace fenk
