#pragma once
// Objects, components and the event types the forms bind their handlers to.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class TObject {
 public:
  virtual ~TObject() = default;
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
struct TShiftState {
  bool shift = false, alt = false, ctrl = false;
  bool empty() const { return !shift && !alt && !ctrl; }
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

// A component owns the components created with it as owner and destroys
// them, last created first, when it is destroyed itself.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const std::string& Name() const { return name_; }
  virtual void SetName(const std::string& name) { name_ = name; }
  TComponent* Owner() const { return owner_; }
  const std::vector<TComponent*>& Components() const { return components_; }
  TComponent* FindComponent(const std::string& name) const;

  // Where a component read from a form description goes: the description
  // nests it in `parent` (the form itself at the top). Answers "" or why it
  // cannot sit there; only the form takes components that are not nested.
  virtual std::string SetParentComponent(TComponent* parent, TComponent* root);

 protected:
  // Frees the owned components now, last created first.
  void DestroyComponents();

 private:
  void RemoveComponent(TComponent* component);

  std::string name_;
  TComponent* owner_;
  std::vector<TComponent*> components_;
};

// What a form publishes: its handlers by name, and its component fields by
// name. A form description binds to these once, when the form is loaded.
class TPublished {
 public:
  using Handler = std::variant<TNotifyEvent, TCloseQueryEvent, TMouseEvent>;

  void Method(const std::string& name, Handler handler) { methods_[name] = std::move(handler); }
  // A handler method of `form`; its parameters tell which kind of event it serves.
  template <class Form>
  void Method(const std::string& name, Form* form, void (Form::*method)(TObject*)) {
    Method(name, TNotifyEvent([form, method](TObject* s) { (form->*method)(s); }));
  }
  template <class Form>
  void Method(const std::string& name, Form* form, void (Form::*method)(TObject*, bool&)) {
    Method(name, TCloseQueryEvent([form, method](TObject* s, bool& canClose) { (form->*method)(s, canClose); }));
  }
  template <class Form>
  void Method(const std::string& name, Form* form,
              void (Form::*method)(TObject*, TMouseButton, TShiftState, int, int)) {
    Method(name, TMouseEvent([form, method](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
             (form->*method)(s, b, sh, x, y);
           }));
  }
  const Handler* FindMethod(const std::string& name) const;

  // A field is bound by a setter that accepts the component when its class
  // fits and answers false otherwise.
  using FieldBinder = std::function<bool(TComponent*)>;
  template <class T>
  void Field(const std::string& name, T*& field) {
    fields_.push_back({name, [&field](TComponent* c) {
                         field = dynamic_cast<T*>(c);
                         return field != nullptr;
                       }});
  }
  struct FieldEntry {
    std::string name;
    FieldBinder bind;
  };
  const std::vector<FieldEntry>& Fields() const { return fields_; }

 private:
  std::map<std::string, Handler> methods_;
  std::vector<FieldEntry> fields_;
};
