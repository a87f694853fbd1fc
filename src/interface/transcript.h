// The I/O transcript: while "Use Debug Log" is on, the console traffic is copied into "io_log.txt".
#pragma once

#include <fstream>
#include <streambuf>

struct EngineOption;

// A stream buffer without buffers of its own: passes every character to the console buffer it wraps
// and copies it into the transcript, marking input lines ">> " and output lines "<< ".
class Tie : public std::streambuf {
 public:
  Tie(std::streambuf* console, std::ofstream* copy) : wrapped(console), transcript(copy) {}

  std::streambuf* wrapped;    // the console's buffer, not owned
  std::ofstream* transcript;  // not owned

 protected:
  int sync() override;
  int_type underflow() override;
  int_type uflow() override;
  int_type overflow(int_type c) override;

 private:
  void log(int_type c, const char* prefix);
};

// The transcript file and the two ties over standard input and output.
struct IoTranscript {
  IoTranscript();
  ~IoTranscript();
  // Opens the file and installs the ties; when the file cannot be opened the console stays as it is.
  void start();
  void stop();

  std::ofstream transcript_file;
  Tie input_tie;
  Tie output_tie;
};

// The last character logged in either direction (a newline at first), which decides the next prefix.
extern int TranscriptLastChar;

void on_use_debug_log_change(EngineOption& option);
