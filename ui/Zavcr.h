#pragma once
// The About box.
#include <string>

#include "platform/Forms.h"

class TfrmZAVCredits : public TForm {
 public:
  explicit TfrmZAVCredits(TComponent* owner) : TForm(owner) {}
  std::string ClassName() const override { return "TfrmZAVCredits"; }

  TPanel* Panel1 = nullptr;
  TBitBtn* OKButton = nullptr;
  TImage* ProgramIcon = nullptr;
  TLabel* lblProduct = nullptr;
  TLabel* Version = nullptr;
  TLabel* lblCopyright = nullptr;
  TLabel* lblComments = nullptr;

  void OKButtonClick(TObject* Sender);

 protected:
  std::string DescriptionResource() const override { return ":/forms/Zavcr.form"; }
  void Publish(TPublished& table) override;
};

extern TfrmZAVCredits* frmZAVCredits;
