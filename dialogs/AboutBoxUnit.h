#pragma once
// The about box: a picture, the maker's name, notice and statements, and a
// button that opens the maker's web site.

#include "controls/BitBtnXP.h"
#include "platform/ui/Forms.h"

#include <QByteArrayView>
#include <QLabel>

class TAboutBox : public ui::TForm {
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    // The maker's web address, which BitBtnXP1 shows and opens.
    static const QString WebAddress;

    QWidget* Panel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Copyright = nullptr;
    QLabel* Comments = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    TBitBtnXP* BitBtnXP1 = nullptr;
    TBitBtnXP* BitBtn1 = nullptr;

    // Puts the year into the notice.
    void FormCreate();
    // Opens the web address in the user's browser; no message when it cannot.
    void BitBtnXP1Click();

    // Shows a JPEG picture in ProgramIcon, as far as it decodes.
    void setPicture(QByteArrayView jpeg);
};
