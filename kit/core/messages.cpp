// kit/core/messages.cpp
// The message loop: events of the backend applied to the model and turned into messages,
// timers, and the reports switched on and off at run time.
#include "kit/messages.hpp"

#include <algorithm>
#include <cctype>
#include <thread>

#include "kit/core/kit_state.hpp"
#include "kit/grids.hpp"
#include "kit/windows.hpp"

namespace kit {

namespace {
using detail::Kit;
using detail::Kit_Type;
using detail::Lower;

// The empty message returned here reads as None, so Next_Message skips it and goes on to the next
// event; the reason is seen only through the Message_Dropped notification. An Origin of "step 4"
// with the reason "no command 7" gives "step 4: no command 7".
Message_Type Dropped(const Event_Type& event, const std::string& why) {
  std::string text = why;
  if (!event.Origin.empty()) text = event.Origin + ": " + text;
  detail::Notify(Change_Kind::Message_Dropped, event.Message.Window, event.Message.Value, 0, text);
  return Message_Type{};
}

// Only the last entry of Blocking counts: dialogs blocked earlier stay shut out until it is gone.
// Windows are compared by their Root_Dialog, not by their own number. Expose, resize and timer
// messages pass, so drawing and clocks go on behind a blocking dialog.
bool Blocked(const Kit_Type& kit, const Message_Type& m) {
  if (kit.Model.Blocking.empty()) return false;
  switch (m.Kind) {
    case Message_Kind::Expose:
    case Message_Kind::Resize:
    case Message_Kind::Timer: return false;
    default: return Root_Dialog(m.Window) != kit.Model.Blocking.back();
  }
}

// A dialog, or a tab page in front on its tab field (and its dialog's in turn): where the
// user can reach its fields.
bool In_Front(const Kit_Type& kit, const detail::Dialog_Record& d) {
  const detail::Dialog_Record* page = &d;
  // Climbs one owner per turn, and each page on the way must be the chosen one of its tab field.
  // The bound of 64 ends the walk even if owners formed a ring.
  for (int depth = 0; page->Owner != 0 && depth < 64; ++depth) {
    const auto owner = kit.Model.Dialogs.find(page->Owner);
    if (owner == kit.Model.Dialogs.end()) return false;
    const auto tabs = owner->second.Fields.find(page->Owner_Field);
    if (tabs == owner->second.Fields.end()) return false;
    const auto& pages = tabs->second.Resource.Pages;
    const auto at = std::find(pages.begin(), pages.end(), page->Id);
    // Option counts from 1 and the iterator distance from 0: the page at index 2 is in front when
    // Option is 3.
    if (at == pages.end() || at - pages.begin() + 1 != tabs->second.Option) return false;
    page = &owner->second;
  }
  return true;
}

// A timer due on the clock, as a message.
bool Due_Timer(Kit_Type& kit, Message_Type& m) {
  // Without Clock_Timers nothing is timed here; a timer message then has to arrive as a backend
  // event, which Apply_Event checks.
  if (!kit.Backend.Clock_Timers) return false;
  const auto now = std::chrono::steady_clock::now();
  for (auto& [number, timer] : kit.Model.Timers) {
    if (timer.Next <= now) {
      // The next due time counts from now, not from the missed one, so late periods are not made
      // up: a 100 ms timer looked at 350 ms late gives one message and is next due in 100 ms.
      timer.Next = now + std::chrono::milliseconds(timer.Milliseconds);
      m = Message_Type{};
      m.Kind = Message_Kind::Timer;
      m.Value = number;
      return true;
    }
  }
  return false;
}

std::chrono::milliseconds Until_Next_Timer(const Kit_Type& kit) {
  // At most 10 ms, so that the backend is still polled often while a distant timer runs: 250 ms
  // left gives 10, 3 ms left gives 3, and an overdue timer gives 0.
  auto wait = std::chrono::milliseconds(10);
  const auto now = std::chrono::steady_clock::now();
  for (const auto& entry : kit.Model.Timers) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(entry.second.Next - now);
    wait = std::max(std::chrono::milliseconds(0), std::min(wait, left));
  }
  return wait;
}

// Puts the user's change into the field; false (with the reason) when the field refuses it.
bool Apply_Field_Action(const Event_Type& event, int32_t dialog, std::string& why) {
  detail::Field_Record* f = detail::Find_Field(dialog, event.Field);
  if (!f) {
    why = "dialog " + std::to_string(dialog) + " has no field " + std::to_string(event.Field);
    return false;
  }
  if (f->State != Field_State::Enabled) {
    why = "field " + std::to_string(event.Field) + " is not enabled";
    return false;
  }
  // Put_Radio and the grid calls below take a field number without a dialog, so they depend on the
  // selected dialog. The caller's selection is put back after the switch; a case must therefore
  // leave by break, not by return.
  const int32_t saved = Selected_Dialog();
  Select_Dialog(dialog);
  bool ok = true;
  switch (event.Action) {
    case Event_Action::Set_Text: f->Text = event.Text; break;
    case Event_Action::Step_Real:
      ok = f->Resource.Kind == Field_Kind::Real && f->Resource.Real_Step > 0.0;
      if (ok) f->Text = Stepped_Real_Text(f->Resource, f->Text, event.Number, event.Column == 1);
      else why = "field " + std::to_string(event.Field) + " is no real spinner";
      break;
    case Event_Action::Set_Check: f->Check = event.Number != 0; break;
    case Event_Action::Set_Radio: Put_Radio(event.Field); break;
    case Event_Action::Set_Option:
    case Event_Action::Select_Tab: {
      ok = event.Number >= 1 && event.Number <= static_cast<int32_t>(f->Items.size());
      const auto page = static_cast<std::size_t>(event.Number - 1);
      // A page with no entry in Page_States counts as enabled: with three items and two states,
      // page 3 can be chosen. A plain option skips this test.
      if (ok && event.Action == Event_Action::Select_Tab && page < f->Page_States.size() &&
          f->Page_States[page] != Field_State::Enabled) {
        ok = false;
        why = "page " + std::to_string(event.Number) + " of field " + std::to_string(event.Field) + " is not enabled";
      } else if (ok) {
        f->Option = event.Number;
      } else {
        why = "field " + std::to_string(event.Field) + " has no choice " + std::to_string(event.Number);
      }
      break;
    }
    case Event_Action::Select_Node:
      ok = event.Number >= 1 && event.Number <= static_cast<int32_t>(f->Nodes.size());
      if (ok) f->Option = event.Number;
      else why = "tree " + std::to_string(event.Field) + " has no node " + std::to_string(event.Number);
      break;
    case Event_Action::Set_Cell: {
      // The range is tested first, and the && keeps Get_Cell_State from being asked about a cell
      // outside the grid. It also guards the indexing below, where column 2, row 1 becomes
      // Rows[0][1].
      const bool in = event.Row >= 1 && event.Row <= Grid_Rows(event.Field) && event.Column >= 1 &&
                      event.Column <= Grid_Columns(event.Field);
      ok = in && Get_Cell_State(event.Field, event.Column, event.Row) == Field_State::Enabled;
      if (!ok) {
        why = "grid " + std::to_string(event.Field) + " has no editable cell " +
              std::to_string(event.Column) + "," + std::to_string(event.Row);
        break;
      }
      auto& cell = f->Grid.Rows[static_cast<std::size_t>(event.Row - 1)]
                               [static_cast<std::size_t>(event.Column - 1)];
      const Cell_Kind kind = f->Grid.Columns[static_cast<std::size_t>(event.Column - 1)].Kind;
      if (kind == Cell_Kind::Check) cell.Check = Lower(event.Text) == "on" || event.Text == "1";
      else if (kind == Cell_Kind::List) cell.Option = std::atoi(event.Text.c_str());
      else cell.Text = event.Text;
      break;
    }
    default: break;
  }
  Select_Dialog(saved);
  // Sent only for a change that was made, and after the selection is restored. For a step the
  // event's text is not what the field now holds, so the computed text is sent instead.
  if (ok) detail::Notify(Change_Kind::Field_Value, dialog, event.Field, event.Number,
                         event.Action == Event_Action::Step_Real ? f->Text : event.Text);
  return ok;
}

// The message to report, or None, for an event the kit could wait for.
bool Next_Message(Message_Type& message, bool wait) {
  Kit_Type& kit = Kit();
  // Posted messages go first, then due timers, then backend events. Events that end as None,
  // because they were dropped or only changed the model, send the loop round again, so even a call
  // without waiting may use up several events.
  for (;;) {
    if (!kit.Posted.empty()) {
      message = kit.Posted.front();
      kit.Posted.pop_front();
      return true;
    }
    if (Due_Timer(kit, message)) return true;
    std::optional<Event_Type> event = kit.Backend.Next_Event(false);
    if (!event && wait) {
      // A blocking Next_Event would hold back timers that fall due meanwhile, so with clock timers
      // running the wait is made of short sleeps and fresh polls.
      if (kit.Backend.Clock_Timers && !kit.Model.Timers.empty()) {
        std::this_thread::sleep_for(Until_Next_Timer(kit));
        continue;
      }
      event = kit.Backend.Next_Event(true);
    }
    if (!event) return false;
    message = detail::Apply_Event(std::move(*event));
    if (message.Kind != Message_Kind::None) return true;
  }
}
}  // namespace

namespace detail {
// With a blocking dialog only that one is searched, and it is the answer even if it lacks the
// field; Apply_Field_Action or the button check then refuses the event. Otherwise the answer is 0
// when no shown dialog holds the field.
int32_t Event_Dialog(int32_t field) {
  Kit_Type& kit = Kit();
  if (!kit.Model.Blocking.empty()) {
    const int32_t front = kit.Model.Blocking.back();
    const int32_t holder = Holder_Of(kit, front, field);
    return holder ? holder : front;
  }
  int32_t best = 0;
  int64_t order = -1;
  for (const auto& [id, d] : kit.Model.Dialogs) {
    // Pages are skipped since Holder_Of is asked through their top dialog. The highest Shown_Order
    // wins: if dialogs shown as 3 and 5 both hold field 7, the one with 5 gets the event.
    if (!d.Shown || d.Owner != 0 || d.Shown_Order <= order) continue;
    if (const int32_t holder = Holder_Of(kit, id, field)) {
      best = holder;
      order = d.Shown_Order;
    }
  }
  return best;
}

// Turns one event into model changes and at most one message. m refers into the event, so a window
// or command filled in on the way also appears in a later Dropped notification. A None result
// means either refused or fully handled here.
Message_Type Apply_Event(Event_Type event) {
  Kit_Type& kit = Kit();
  Message_Type& m = event.Message;
  if (event.Action == Event_Action::Edit_Text) {
    // What the user typed is the editor's text: saving writes it.
    Window_Record* w = Find_Window(m.Window);
    if (!w || !w->Text_Pane || w->Read_Only) return Dropped(event, "window " + std::to_string(m.Window) + " takes no typing");
    w->Text = std::move(event.Text);
    return Message_Type{};
  }
  if (event.Action == Event_Action::Accelerator) {
    const auto& table = kit.Model.Resources.Accelerators;
    const auto it = std::find_if(table.begin(), table.end(), [&](const Accelerator_Resource& a) {
      return Lower(a.Key) == Lower(event.Text);
    });
    if (it == table.end()) return Dropped(event, "no accelerator " + event.Text);
    // From here an accelerator is treated as its command, so the greyed and holder checks below
    // cover both.
    m.Kind = Message_Kind::Command;
    m.Value = it->Command;
  }
  if (m.Kind == Message_Kind::Command) {
    const auto item = kit.Model.Items.find(m.Value);
    if (item == kit.Model.Items.end()) return Dropped(event, "no command " + std::to_string(m.Value));
    if (item->second.Greyed) return Dropped(event, "command " + std::to_string(m.Value) + " is greyed");
    // A command held by several windows comes from the one the event names, else the
    // one that took it last.
    const auto& holders = item->second.Windows;
    if (holders.empty()) return Dropped(event, "no window holds command " + std::to_string(m.Value));
    if (std::find(holders.begin(), holders.end(), m.Window) == holders.end()) m.Window = holders.back();
  }
  const bool dialog_event = m.Kind == Message_Kind::Push_Button || event.Action != Event_Action::None;
  // An accelerator still carries its Action although it is a command by now; without this
  // exclusion it would be taken for a field change.
  if (dialog_event && event.Action != Event_Action::Accelerator) {
    const int32_t field = m.Kind == Message_Kind::Push_Button ? m.Value : event.Field;
    // Zero or less means the event names no dialog, so one is looked up by the field.
    if (m.Window <= 0) m.Window = Event_Dialog(field);
    const Dialog_Record* d = Find_Dialog(m.Window);
    if (!d || !d->Shown) return Dropped(event, "no dialog shown for field " + std::to_string(field));
    if (!In_Front(kit, *d)) return Dropped(event, "tab page " + std::to_string(d->Id) + " is not in front");
    if (Blocked(kit, m)) return Dropped(event, "dialog " + std::to_string(kit.Model.Blocking.back()) + " is in front");
    if (m.Kind == Message_Kind::Push_Button) {
      const Field_Record* f = Find_Field(m.Window, field);
      if (!f || f->State != Field_State::Enabled)
        return Dropped(event, "button " + std::to_string(field) + " cannot be pressed");
      return m;
    }
    std::string why;
    // The change is made before the report switches are looked at: with reports off the model is
    // still up to date, and only the message is withheld.
    if (!Apply_Field_Action(event, m.Window, why)) return Dropped(event, why);
    if (event.Action == Event_Action::Select_Tab) {
      if (!kit.Report_Tab) return Message_Type{};
      m.Kind = Message_Kind::Tab_Changed;
      m.Value = event.Field;
      m.Value2 = event.Number;
      return m;
    }
    if (!kit.Report_Field) return Message_Type{};
    m.Kind = Message_Kind::Field_Changed;
    m.Value = event.Field;
    m.Value2 = event.Field;
    if (event.Action == Event_Action::Set_Cell) {
      m.Column = event.Column;
      m.Row = event.Row;
    }
    return m;
  }
  // An event without a window goes to the blocking dialog if there is one, so it passes the
  // Blocked test that follows.
  if (m.Window < 0) m.Window = kit.Model.Blocking.empty() ? Main_Window : kit.Model.Blocking.back();
  if (Blocked(kit, m)) return Dropped(event, "dialog " + std::to_string(kit.Model.Blocking.back()) + " is in front");
  switch (m.Kind) {
    case Message_Kind::Move:
      // An unreported move or release ends quietly, without the notification that Dropped sends.
      if (!kit.Report_Move) return Message_Type{};
      break;
    case Message_Kind::Release:
      if (!kit.Report_Release) return Message_Type{};
      break;
    case Message_Kind::Timer:
      // Catches a timer event that arrives after Stop_Timer has removed its number.
      if (!kit.Model.Timers.count(m.Value)) return Dropped(event, "timer " + std::to_string(m.Value) + " is not running");
      break;
    case Message_Kind::Resize:
      // The new size is stored before the message goes out, so the model already has it when the
      // program handles the resize.
      if (auto w = kit.Model.Windows.find(m.Window); w != kit.Model.Windows.end()) {
        w->second.Width = m.Value;
        w->second.Height = m.Value2;
      }
      break;
    default: break;
  }
  if (m.Kind == Message_Kind::Press || m.Kind == Message_Kind::Release || m.Kind == Message_Kind::Move) {
    // Graphics units run from 0 to 1 across the drawing area, upwards; pixels downwards.
    const int32_t width = Window_Exists(m.Window) ? Window_Width(m.Window) : 0;
    const int32_t height = Window_Exists(m.Window) ? Window_Height(m.Window) : 0;
    // Adding 0.5 rounds to the nearest pixel. In an 800 by 600 window, X 0.25 gives 200 and Y 0.25
    // gives 450, since Y is turned over. A window that does not exist counts as size 0.
    m.Pixel_X = static_cast<int32_t>(m.X * width + 0.5);
    m.Pixel_Y = static_cast<int32_t>((1.0 - m.Y) * height + 0.5);
  }
  return m;
}
}  // namespace detail

void Wait_Message(Message_Type& message) {
  // Reached only when the backend returns nothing even from a blocking call; dropped events do not
  // end the wait.
  if (!Next_Message(message, true)) throw Kit_Failure("the kit's backend has no more messages");
}

Message_Kind Peek_Message(Message_Type& message) {
  // Clears whatever the caller's variable held, so an old message is not taken for a new one.
  if (!Next_Message(message, false)) message = Message_Type{};
  return message.Kind;
}

void Return_Message(const Message_Type& message) {
  // Put at the front, so it is the next message read; two returned in a row come back last one
  // first. None is refused because Next_Message hands out posted messages without checking their
  // kind.
  if (message.Kind != Message_Kind::None) Kit().Posted.push_front(message);
}

void Timed_Wait(int32_t milliseconds, const std::function<void(const Message_Type&)>& dispatch) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // Zero or negative time reads no message at all. The clock is looked at only between messages,
  // so a slow dispatch can run past the end.
  while (std::chrono::steady_clock::now() < end) {
    Message_Type m;
    if (Peek_Message(m) != Message_Kind::None) {
      if (dispatch) dispatch(m);
      // No sleep after a message, so a full queue is worked off at once. Without a dispatch
      // function the messages are still taken, and lost.
      continue;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
  }
}

// The switches are read when an event is applied, so messages already posted are not affected by a
// change here.
void Set_Report(Report_Kind report, bool on) {
  Kit_Type& kit = Kit();
  switch (report) {
    case Report_Kind::Move: kit.Report_Move = on; break;
    case Report_Kind::Release: kit.Report_Release = on; break;
    case Report_Kind::Field_Change: kit.Report_Field = on; break;
    case Report_Kind::Tab_Change: kit.Report_Tab = on; break;
  }
}

bool Report_On(Report_Kind report) {
  const Kit_Type& kit = Kit();
  switch (report) {
    case Report_Kind::Move: return kit.Report_Move;
    case Report_Kind::Release: return kit.Report_Release;
    case Report_Kind::Field_Change: return kit.Report_Field;
    case Report_Kind::Tab_Change: return kit.Report_Tab;
  }
  return false;
}

void Start_Timer(int32_t number, int32_t milliseconds) {
  // At least 1 ms: a period of 0 would be due at every look, and as timers come before backend
  // events, those would never be reached.
  const int32_t period = std::max(milliseconds, 1);
  // Starting a number that already runs replaces its period and begins the wait anew.
  Kit().Model.Timers[number] = {period, std::chrono::steady_clock::now() + std::chrono::milliseconds(period)};
}

// Stopping a number that is not running does nothing. A timer message already in Posted is still
// delivered.
void Stop_Timer(int32_t number) { Kit().Model.Timers.erase(number); }

bool Timer_Running(int32_t number) { return Kit().Model.Timers.count(number) != 0; }

}  // namespace kit
