#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/toolkit/TForm.h"

// The application object: it initialises the toolkit, owns the forms, runs the message
// loop, and shows what a handler throws in its exception box.
class TApplication {
 public:
  // A text of the platform's own that the application gives in its language.
  struct Translation {
    std::string context;
    std::string source;
    TText text;
  };
  // What belongs to the application rather than to the toolkit: its texts, and what it
  // chooses for the platform's own dialogs.
  struct Settings {
    // The title of the application's message boxes; empty: formed from the executable's
    // file name.
    TText title;
    // The exception box's text for a failure that carries no text of its own.
    TText unknownError;
    // The failure of start-up when the platform refuses to make a window or a control.
    TText windowNotCreated;
    // The language of the platform's own dialogs, whatever the user's locale, as "ru_RU";
    // empty: the user's.
    std::string language;
    // What the platform's own catalogue for that language lacks.
    std::vector<Translation> translations;
    // The platform's dialogs neither keep nor read a history or a last folder.
    bool storeNoSettings = false;
  };

  TApplication(int& argc, char** argv, Settings settings);
  ~TApplication();
  // Whether there is a screen to open windows on; asked before the object is made, since
  // a toolkit may end the process when it finds none.
  static bool displayAvailable();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  void Initialize();
  // Creates a form; the first one created becomes the main form.
  template <class Form>
  void CreateForm(Form*& reference) {
    auto form = std::make_unique<Form>();
    reference = form.get();
    forms_.push_back(std::move(form));
  }
  // Shows the main form and handles messages until it is closed.
  void Run();
  // Runs the start-up steps; a failure among them is shown, and the exit status is 1.
  int start(const std::function<void()>& createForms);

  // The settings' title, or one formed from the executable's file name.
  TText Title() const;
  // The executable's full path.
  std::filesystem::path ExeName() const;
  TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }
  const Settings& settings() const { return settings_; }
  // Runs a control's handler, as the toolkit runs every one: what it throws is shown in
  // the exception box and goes no further, since the platform's event dispatch is not
  // written to be unwound through.
  void runHandler(const std::function<void()>& handler) const;
  // The exception box with a text of the caller's: the error icon, the application's
  // title, one OK button.
  void showError(const TText& message) const;
  // The same with the warning icon: something the user must know of a task that was done.
  void showWarning(const TText& message) const;

  struct Native;
  struct NativeDeleter {
    void operator()(Native* native) const;
  };

 private:
  // Shows the exception box for anything but EAbort.
  void HandleException(std::exception_ptr exception) const;
  // The backend's part of the constructor: starts the platform's side and applies the
  // settings to it.
  void startPlatform(int& argc, char** argv);

  Settings settings_;
  std::unique_ptr<Native, NativeDeleter> native_;
  std::vector<std::unique_ptr<TForm>> forms_;
};

extern TApplication* Application;
