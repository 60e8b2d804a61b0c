#pragma once
// The connect dialog (template 140): an editable list of the addresses
// called before, most recent first, kept in CALLINFO as Address00,
// Address01, ... The connect button stores the address at the top of the
// history (an entry equal to it in other letter case goes) and ends the
// dialog with 1; cancel stores nothing and ends it with 2. The field never
// completes what is typed, so one Return dials exactly that; addresses are
// used and stored without spaces around them. UI thread.

#include <QDialog>
#include <string>

class QComboBox;
class QPushButton;

class ConnectDialog : public QDialog {
  public:
    static constexpr int kMaxLoaded = 20;
    static constexpr int kConnect = 1;
    static constexpr int kCancel = 2;

    explicit ConnectDialog(QWidget* parent = nullptr);

    // Runs the dialog modally: 1 after the connect button (also when the
    // address was empty), 2 after cancel.
    int DoModal();
    // What the user typed or picked, without spaces around it.
    const std::string& Address() const { return address_; }

    // The connect button: saves and ends the dialog with 1.
    void Save();

    QComboBox& AddressList() { return *addressList_; }
    QPushButton& ConnectButton() { return *connectButton_; }

  private:
    void Load();

    QPushButton* connectButton_ = nullptr;  // child widgets
    QComboBox* addressList_ = nullptr;
    std::string address_;
};
