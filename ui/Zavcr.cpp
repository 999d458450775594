#include "ui/Zavcr.h"

TfrmZAVCredits* frmZAVCredits = nullptr;

void TfrmZAVCredits::OKButtonClick(TObject*) { Close(); }
