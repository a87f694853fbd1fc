#include "interface/transcript.h"

#include <iostream>
#include <mutex>

#include "interface/console.h"
#include "interface/options.h"
#include "search/platform.h"

int TranscriptLastChar = '\n';

namespace {

// Guards the transcript file and TranscriptLastChar: the command loop logs input while search threads
// log output. Taken after the console call returns (never while waiting for input), and inside the
// console lock when a writer holds that: console lock first, then this one.
Mutex TranscriptLock;

}  // namespace

void Tie::log(int_type c, const char* prefix) {
  std::lock_guard<Mutex> guard(TranscriptLock);
  if (TranscriptLastChar == '\n') *transcript << prefix;
  transcript->put(traits_type::to_char_type(c));
  TranscriptLastChar = c;
}

int Tie::sync() {
  {
    std::lock_guard<Mutex> guard(TranscriptLock);
    transcript->flush();
  }
  return wrapped->pubsync();
}

Tie::int_type Tie::underflow() { return wrapped->sgetc(); }

// The console's result is what the reader gets: a failing transcript never turns into end of input.
Tie::int_type Tie::uflow() {
  const int_type c = wrapped->sbumpc();
  if (!traits_type::eq_int_type(c, traits_type::eof())) log(c, ">> ");
  return c;
}

Tie::int_type Tie::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const int_type written = wrapped->sputc(traits_type::to_char_type(c));
  if (!traits_type::eq_int_type(written, traits_type::eof())) log(written, "<< ");
  return written;
}

IoTranscript::IoTranscript() : input_tie(std::cin.rdbuf(), &transcript_file), output_tie(std::cout.rdbuf(), &transcript_file) {}

IoTranscript::~IoTranscript() {
  if (transcript_file.is_open()) stop();
}

void IoTranscript::start() {
  transcript_file.open("io_log.txt", std::ios::out | std::ios::app);
  if (!transcript_file.is_open()) {
    transcript_file.clear();
    return;
  }
  // Under the console lock: a search thread may be writing a line right now.
  std::ostream& out = lock_console_output();
  std::cin.rdbuf(&input_tie);
  out.rdbuf(&output_tie);
  unlock_console_output(out);
}

void IoTranscript::stop() {
  std::ostream& out = lock_console_output();
  out.rdbuf(output_tie.wrapped);
  std::cin.rdbuf(input_tie.wrapped);
  unlock_console_output(out);
  transcript_file.close();
}

void on_use_debug_log_change(EngineOption& option) {
  static IoTranscript transcript;
  const bool on = option.as_int() != 0;
  if (on && !transcript.transcript_file.is_open()) transcript.start();
  if (!on && transcript.transcript_file.is_open()) transcript.stop();
}
