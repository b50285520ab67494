#pragma once
// Runs the built slingerpotvast through the shell as a user would, in a fresh temporary
// directory: exit status, standard output and standard error.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string slurpFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class CommandDir {
public:
    CommandDir() {
        char pattern[] = "/tmp/slinger-cmd-XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    ~CommandDir() {
        for (const std::string& f : files_) std::remove(f.c_str());
        for (const char* f : {"/out", "/err"}) std::remove((dir_ + f).c_str());
        ::rmdir(dir_.c_str());
    }
    CommandDir(const CommandDir&) = delete;
    CommandDir& operator=(const CommandDir&) = delete;

    const std::string& path() const { return dir_; }
    // A file in the directory, removed with it.
    std::string file(const std::string& name) {
        files_.push_back(dir_ + "/" + name);
        return files_.back();
    }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = file(name);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // `slingerpotvast ARGUMENTS`, its output kept; ARGUMENTS is shell text. With a
    // redirection of its own in ARGUMENTS, out or err stays empty.
    Outcome run(const std::string& arguments) { return shell(std::string(SLINGER_BINARY) + " " + arguments); }
    // Any shell command; the binary is $SLINGER.
    Outcome shell(const std::string& command) {
        std::string line = "SLINGER='" + std::string(SLINGER_BINARY) + "'; { " + command + " ; } >" + dir_ +
                           "/out 2>" + dir_ + "/err";
        int raw = std::system(line.c_str());
        Outcome o;
        o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        o.out = slurpFile(dir_ + "/out");
        o.err = slurpFile(dir_ + "/err");
        return o;
    }

private:
    std::string dir_;
    std::vector<std::string> files_;
};

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

inline size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}
