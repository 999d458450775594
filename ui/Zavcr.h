#pragma once
// The About box. Its components are those of its description
// (ui/forms/Zavcr.form), declared by the TfrmZAVCreditsDesign made from it.
#include "platform/classlib/Buttons.h"
#include "platform/classlib/ExtCtrls.h"
#include "platform/classlib/StdCtrls.h"
#include "ui/ZavcrDesign.h"

class TfrmZAVCredits : public TfrmZAVCreditsDesign<TfrmZAVCredits> {
 public:
  using TfrmZAVCreditsDesign::TfrmZAVCreditsDesign;

  void OKButtonClick(TObject* Sender);

 protected:
  // Names the version for screen readers.
  void Loaded() override;
};

extern TfrmZAVCredits* frmZAVCredits;
