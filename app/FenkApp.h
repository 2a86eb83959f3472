// The application object: prepares the program, ties the document, the main window and the
// view together, shows the window, and owns the about box command and the profile that keeps
// the visual style.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QDialog;

namespace fenk {

class CFenkDoc;
class CMainFrame;
class CQuitSignals;

class CFenkApp : public QObject {
  Q_OBJECT

 public:
  using ModalRunner = std::function<int(QDialog& dialog)>;

  CFenkApp();
  ~CFenkApp() override;

  // Names the profile, makes the document and the main window (which builds its bars, panes
  // and catalogue) and shows it; from then on SIGTERM and SIGINT close the window as a quit
  // without the question (the download running is stopped and recorded first). False when the
  // window cannot be made. Needs a QApplication.
  bool InitInstance();

  // The about command (57664): the about box, modally.
  void OnAppAbout();

  // Integer values of the profile ("Local AppWizard-Generated Applications"/"Fenk").
  int GetProfileInt(const QString& section, const QString& entry, int defaultValue) const;
  bool WriteProfileInt(const QString& section, const QString& entry, int value);
  // Binary values of the same profile; empty when there is none.
  QByteArray GetProfileBinary(const QString& section, const QString& entry) const;
  bool WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& value);

  CMainFrame* MainFrame() const { return m_pMainWnd.get(); }
  CFenkDoc* Document() const { return m_pDocument.get(); }

  void SetModalRunner(ModalRunner run) { m_fnRunModal = std::move(run); }

  // The look id: set by the main window from the stored visual style.
  uint32_t m_nAppLook = 0;

 private:
  // The document outlives the window and its view.
  std::unique_ptr<CFenkDoc> m_pDocument;
  std::unique_ptr<CMainFrame> m_pMainWnd;
  // Let go of first, so no signal reaches a window that is going.
  std::unique_ptr<CQuitSignals> m_pQuitSignals;
  ModalRunner m_fnRunModal;
};

}  // namespace fenk
