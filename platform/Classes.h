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
  void SetName(const std::string& name) { name_ = name; }
  TComponent* Owner() const { return owner_; }
  const std::vector<TComponent*>& Components() const { return components_; }
  TComponent* FindComponent(const std::string& name) const;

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

// Publishes a handler method of the form by its own name.
#define PUBLISH_NOTIFY(table, method) \
  (table).Method(#method, TNotifyEvent([this](TObject* s) { method(s); }))
#define PUBLISH_FIELD(table, field) (table).Field(#field, field)
