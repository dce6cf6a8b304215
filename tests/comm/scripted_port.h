#pragma once
// Puts a scripted line in place of port n's line for one test and forgets
// it afterwards.

#include <memory>

#include "lines/line.h"
#include "lines/line_registry.h"
#include "lines/line_scripted.h"

class ScriptedPort {
  public:
    explicit ScriptedPort(int n) : n_(n) {
        auto line = std::make_unique<ScriptedLine>();
        line_ = line.get();
        line_set_for_port(n_, std::move(line));
    }
    ~ScriptedPort() { line_set_for_port(n_, nullptr); }
    ScriptedPort(const ScriptedPort&) = delete;
    ScriptedPort& operator=(const ScriptedPort&) = delete;

    ScriptedLine& line() { return *line_; }

  private:
    int n_;
    ScriptedLine* line_;
};
