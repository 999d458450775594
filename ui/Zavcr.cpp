#include "ui/Zavcr.h"

TfrmZAVCredits* frmZAVCredits = nullptr;

void TfrmZAVCredits::OKButtonClick(TObject*) { Close(); }

// The version is read as the product's: "Mirthane's Vondrel: Version 1.5",
// so that a screen reader reading the box as it opens, which passes over
// labels of a word or two, reads the product and its version too.
void TfrmZAVCredits::Loaded() { Version->SetAccessibleName(lblProduct->Caption()); }
