/*
 * Replaces the Linux device calls with an in-process model: kSimOps offers open, ioctl, read,
 * write and termios functions that act on a table of simulated descriptors. GPIO requests set or
 * read pin levels, and the pins report to the bridge through a listener; SPI messages become
 * bridge exchanges; serial bytes reach the bridge's bootloader while it runs. The state lives in
 * one SimArm. Where its mtx and the bridge's lock are both held, mtx is taken first, so bridge
 * code must not call back into functions here that lock it. Tests use the functions after the
 * table to read state, inject ioctl errors and reset.
 */
#include "sim_arm.h"

#include <errno.h>
#include <linux/gpio.h>
#include <linux/spi/spidev.h>
#include <string.h>
#include <time.h>

#include <map>
#include <mutex>
#include <string>

#include "qvBase.h"
#include "sim_hw_ops.h"

namespace qv_sim {
namespace {

enum class Kind { Chip, Line, Spi, Serial };

// One open descriptor. A line handle uses chip, lines and output; SPI uses the spi_ fields, kept
// per descriptor, so a second open starts again at the defaults. kind has no default and must be
// set before the entry is stored.
struct Descriptor {
    Kind kind;
    int chip = 0;
    std::vector<int> lines;
    bool output = false;
    uint32_t spi_mode = 0;
    uint8_t spi_bits = 8;
    uint32_t spi_speed = 500000;
    std::string path;
};

// Keyed by path and not by descriptor: settings and log outlive a close, and two descriptors on
// one path share them.
struct SerialPort {
    struct termios tio;
    std::vector<uint8_t> written;
};

// Large enough for a firmware image sent to a bootloader.
constexpr std::size_t kMaxSerialLog = 1 << 20;

// Descriptors start high so that they never meet real ones and so that a
// handle which narrows them to a byte fails visibly.
constexpr int kFirstFd = 1000;

// The serial port wired to the coprocessor's bootloader.
constexpr const char* kCoprocessorPort = "/dev/ttyS0";

struct SimArm {
    SimArm() {
        bridge.attach(&nodes);
        // The listener can run inside a line request, with mtx held. on_pin may therefore take the
        // bridge's lock but never mtx.
        gpio.set_listener([this](int chip, int line, int value) { bridge.on_pin(chip, line, value); });
    }
    // Must stay declared ahead of bridge and nodes, which are constructed from it in declaration
    // order.
    SimGpio gpio;
    SimBridge bridge{gpio};
    SimNodes nodes{gpio};
    std::mutex mtx; // guards everything below
    std::map<int, Descriptor> fds;
    std::map<std::string, SerialPort> serial;
    std::map<unsigned long, int> ioctl_faults;
    int next_fd = kFirstFd;
};

// Never destroyed: device calls may still come from threads at exit.
SimArm& arm() {
    static SimArm* a = new SimArm;
    return *a;
}

int fail(int err) {
    errno = err;
    return -1;
}

bool starts_with(const char* s, const char* prefix) {
    return strncmp(s, prefix, strlen(prefix)) == 0;
}

struct termios default_termios() {
    struct termios t;
    memset(&t, 0, sizeof(t));
    t.c_iflag = ICRNL | IXON;
    t.c_oflag = OPOST | ONLCR;
    t.c_cflag = CS8 | CREAD | HUPCL;
    t.c_lflag = ICANON | ECHO | ECHOE | ISIG;
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    return t;
}

int sim_open(const char* path, int /*flags*/) {
    if (path == nullptr) return fail(EFAULT);
    SimArm& a = arm();
    Descriptor d;
    int chip = -1;
    char tail = 0;
    // The %c catches trailing text: "/dev/gpiochip1" converts one item, "/dev/gpiochip1x" two, and
    // the second path ends in ENOENT.
    if (sscanf(path, "/dev/gpiochip%d%c", &chip, &tail) == 1 && chip >= 0 &&
        chip < SimGpio::kChips) {
        d.kind = Kind::Chip;
        d.chip = chip;
    } else if (strcmp(path, "/dev/spidev1.0") == 0) {
        d.kind = Kind::Spi;
    } else if (starts_with(path, "/dev/tty")) {
        d.kind = Kind::Serial;
    } else {
        return fail(ENOENT);
    }
    d.path = path;
    std::lock_guard<std::mutex> lock(a.mtx);
    // Only the first open of a path sets the defaults; a later one finds the settings last
    // written.
    if (d.kind == Kind::Serial && a.serial.find(d.path) == a.serial.end()) {
        a.serial[d.path].tio = default_termios();
    }
    // Numbers are not reused, even after reset(), so a closed descriptor keeps giving EBADF and
    // cannot hit a newer one.
    int fd = a.next_fd++;
    a.fds[fd] = d;
    return fd;
}

int sim_close(int fd) {
    SimArm& a = arm();
    std::lock_guard<std::mutex> lock(a.mtx);
    // Closing a line handle frees its lines for another request but leaves their levels. Closing a
    // chip leaves its line handles working, as they hold the chip number themselves.
    if (a.fds.erase(fd) == 0) return fail(EBADF);
    return 0;
}

bool line_busy(const SimArm& a, int chip, int line) {
    for (const auto& entry : a.fds) {
        const Descriptor& d = entry.second;
        if (d.kind != Kind::Line || d.chip != chip) continue;
        for (int l : d.lines) {
            if (l == line) return true;
        }
    }
    return false;
}

// Checks the lines before touching a level, so a refused request changes no pin. The caller holds
// a.mtx. Adding the handle to a.fds keeps the chip reference valid, because std::map does not move
// its entries.
int line_request(SimArm& a, const Descriptor& chip, struct gpiohandle_request* req) {
    if (req->lines == 0 || req->lines > GPIOHANDLES_MAX) return fail(EINVAL);
    bool output = (req->flags & GPIOHANDLE_REQUEST_OUTPUT) != 0;
    if (output && (req->flags & GPIOHANDLE_REQUEST_INPUT) != 0) return fail(EINVAL);
    Descriptor handle;
    handle.kind = Kind::Line;
    handle.chip = chip.chip;
    handle.output = output;
    for (uint32_t i = 0; i < req->lines; i++) {
        int line = (int)req->lineoffsets[i];
        if (!SimGpio::valid(chip.chip, line)) return fail(EINVAL);
        if (line_busy(a, chip.chip, line)) return fail(EBUSY);
        handle.lines.push_back(line);
    }
    if (output) {
        for (uint32_t i = 0; i < req->lines; i++) {
            a.gpio.set_level(chip.chip, handle.lines[i], req->default_values[i]);
        }
    }
    int fd = a.next_fd++;
    a.fds[fd] = handle;
    req->fd = fd;
    return 0;
}

int line_ioctl(SimArm& a, const Descriptor& d, unsigned long request, void* arg) {
    auto* data = static_cast<struct gpiohandle_data*>(arg);
    if (request == GPIOHANDLE_SET_LINE_VALUES_IOCTL) {
        if (!d.output) return fail(EPERM);
        for (std::size_t i = 0; i < d.lines.size(); i++) {
            a.gpio.set_level(d.chip, d.lines[i], data->values[i]);
        }
        return 0;
    }
    if (request == GPIOHANDLE_GET_LINE_VALUES_IOCTL) {
        // Zeroes the whole array, so entries past the handle's line count read 0. Output lines can
        // be read back too.
        memset(data, 0, sizeof(*data));
        for (std::size_t i = 0; i < d.lines.size(); i++) {
            data->values[i] = (uint8_t)a.gpio.level(d.chip, d.lines[i]);
        }
        return 0;
    }
    return fail(ENOTTY);
}

int spi_setting_ioctl(Descriptor& d, unsigned long request, void* arg) {
    switch (request) {
    case SPI_IOC_WR_MODE32: d.spi_mode = *static_cast<uint32_t*>(arg); return 0;
    case SPI_IOC_RD_MODE32: *static_cast<uint32_t*>(arg) = d.spi_mode; return 0;
    // The 8-bit form replaces the whole mode, clearing bits 8 to 31 that SPI_IOC_WR_MODE32 may
    // have set.
    case SPI_IOC_WR_MODE: d.spi_mode = *static_cast<uint8_t*>(arg); return 0;
    case SPI_IOC_RD_MODE: *static_cast<uint8_t*>(arg) = (uint8_t)d.spi_mode; return 0;
    case SPI_IOC_WR_BITS_PER_WORD: d.spi_bits = *static_cast<uint8_t*>(arg); return 0;
    case SPI_IOC_RD_BITS_PER_WORD: *static_cast<uint8_t*>(arg) = d.spi_bits; return 0;
    case SPI_IOC_WR_MAX_SPEED_HZ:
        // Zero is refused because the rate later divides the bit count in spi_message.
        if (*static_cast<uint32_t*>(arg) == 0) return fail(EINVAL);
        d.spi_speed = *static_cast<uint32_t*>(arg);
        return 0;
    case SPI_IOC_RD_MAX_SPEED_HZ: *static_cast<uint32_t*>(arg) = d.spi_speed; return 0;
    default: return fail(ENOTTY);
    }
}

// SPI_IOC_MESSAGE(n) encodes the byte size of n transfers in the request number, so it has no
// single value to switch on. The fields are tested instead: with 32-byte transfers, a size of 64
// means two.
bool is_spi_message(unsigned long request) {
    return _IOC_TYPE(request) == SPI_IOC_MAGIC && _IOC_NR(request) == 0 &&
           _IOC_DIR(request) == _IOC_WRITE && _IOC_SIZE(request) > 0 &&
           _IOC_SIZE(request) % sizeof(struct spi_ioc_transfer) == 0;
}

// The transfers run outside the lock: they sleep for the wire time.
int spi_message(SimArm& a, uint32_t max_speed, unsigned long request, void* arg) {
    auto* tr = static_cast<struct spi_ioc_transfer*>(arg);
    std::size_t n = _IOC_SIZE(request) / sizeof(struct spi_ioc_transfer);
    int total = 0;
    for (std::size_t i = 0; i < n; i++) {
        uint32_t hz = tr[i].speed_hz != 0 ? tr[i].speed_hz : max_speed;
        if (hz == 0) return fail(EINVAL);
        // Eight bits per byte over the clock rate: 100 bytes at 500000 Hz give 800 bits and
        // 1600000 ns, or 1.6 ms. The cast comes first because the product, 8e11 here, exceeds 32
        // bits.
        uint64_t ns = (uint64_t)tr[i].len * 8u * 1000000000u / hz;
        struct timespec ts = {(time_t)(ns / 1000000000u), (long)(ns % 1000000000u)};
        // nanosleep puts the time left into ts when a signal interrupts it, so the loop sleeps
        // only the rest.
        while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
        }
        a.bridge.exchange(reinterpret_cast<const uint8_t*>((uintptr_t)tr[i].tx_buf),
                          reinterpret_cast<uint8_t*>((uintptr_t)tr[i].rx_buf), tr[i].len);
        total += (int)tr[i].len;
    }
    return total;
}

// Checks run in a fixed order: unknown descriptor, injected fault, null argument. Requests other
// than SPI messages finish under the lock.
int sim_ioctl(int fd, unsigned long request, void* arg) {
    SimArm& a = arm();
    uint32_t spi_speed = 0;
    {
        std::lock_guard<std::mutex> lock(a.mtx);
        auto it = a.fds.find(fd);
        if (it == a.fds.end()) return fail(EBADF);
        auto fault = a.ioctl_faults.find(request);
        if (fault != a.ioctl_faults.end()) return fail(fault->second);
        if (arg == nullptr) return fail(EFAULT);
        Descriptor& d = it->second;
        switch (d.kind) {
        case Kind::Chip:
            if (request == GPIO_GET_LINEHANDLE_IOCTL) {
                return line_request(a, d, static_cast<struct gpiohandle_request*>(arg));
            }
            return fail(ENOTTY);
        case Kind::Line: return line_ioctl(a, d, request, arg);
        case Kind::Serial: return fail(ENOTTY);
        case Kind::Spi:
            if (!is_spi_message(request)) return spi_setting_ioctl(d, request, arg);
            // Copied out because another thread may close the descriptor, and so destroy d, once
            // the lock is released.
            spi_speed = d.spi_speed;
            break;
        }
    }
    return spi_message(a, spi_speed, request, arg);
}

bool coprocessor_listens(SimArm& a, const Descriptor& d) {
    return d.path == kCoprocessorPort && a.bridge.mode() == SimBridge::Mode::Bootloader;
}

// Non-blocking, as the port is opened: what the bootloader has ready, or EAGAIN.
ssize_t sim_read(int fd, void* buf, size_t count) {
    SimArm& a = arm();
    std::lock_guard<std::mutex> lock(a.mtx);
    auto it = a.fds.find(fd);
    if (it == a.fds.end()) return fail(EBADF);
    if (it->second.kind != Kind::Serial) return fail(EINVAL);
    if (buf == nullptr && count > 0) return fail(EFAULT);
    if (count == 0) return 0;
    std::size_t n = coprocessor_listens(a, it->second) ? a.bridge.isp().output(static_cast<uint8_t*>(buf), count) : 0;
    return n > 0 ? (ssize_t)n : fail(EAGAIN);
}

ssize_t sim_write(int fd, const void* buf, size_t count) {
    SimArm& a = arm();
    std::lock_guard<std::mutex> lock(a.mtx);
    auto it = a.fds.find(fd);
    if (it == a.fds.end()) return fail(EBADF);
    if (it->second.kind != Kind::Serial) return fail(EINVAL);
    if (buf == nullptr && count > 0) return fail(EFAULT);
    std::vector<uint8_t>& log = a.serial[it->second.path].written;
    const auto* bytes = static_cast<const uint8_t*>(buf);
    log.insert(log.end(), bytes, bytes + count);
    // Keeps the newest 1048576 bytes and drops the oldest. The log takes the bytes of any serial
    // port, whether or not the coprocessor listens.
    if (log.size() > kMaxSerialLog) log.erase(log.begin(), log.end() - kMaxSerialLog);
    // The line is only live while the coprocessor runs its bootloader.
    if (coprocessor_listens(a, it->second)) a.bridge.isp().input(bytes, count);
    return (ssize_t)count;
}

int sim_tcgetattr(int fd, struct termios* tio) {
    SimArm& a = arm();
    std::lock_guard<std::mutex> lock(a.mtx);
    auto it = a.fds.find(fd);
    if (it == a.fds.end()) return fail(EBADF);
    if (it->second.kind != Kind::Serial) return fail(ENOTTY);
    if (tio == nullptr) return fail(EFAULT);
    *tio = a.serial[it->second.path].tio;
    return 0;
}

// The action is ignored and the settings apply at once. They are only stored: sim_read and
// sim_write pass bytes at any speed or parity.
int sim_tcsetattr(int fd, int /*action*/, const struct termios* tio) {
    SimArm& a = arm();
    std::lock_guard<std::mutex> lock(a.mtx);
    auto it = a.fds.find(fd);
    if (it == a.fds.end()) return fail(EBADF);
    if (it->second.kind != Kind::Serial) return fail(ENOTTY);
    if (tio == nullptr) return fail(EFAULT);
    a.serial[it->second.path].tio = *tio;
    return 0;
}

const QvHwOps kSimOps = {"sim",    sim_open,  sim_close,     sim_ioctl,
                         sim_read, sim_write, sim_tcgetattr, sim_tcsetattr};

} // namespace

// Compares addresses, so the installed table must be this very object and not a copy.
bool active() { return qv_hw_ops() == &kSimOps; }

std::vector<GpioEdge> gpio_edges() { return arm().gpio.edges(); }
void clear_gpio_edges() { arm().gpio.clear_edges(); }
int gpio_level(int chip, int line) { return arm().gpio.level(chip, line); }
void set_gpio_input(int chip, int line, int value) { arm().gpio.set_level(chip, line, value); }

SimBridge& bridge() { return arm().bridge; }
SimNodes& nodes() { return arm().nodes; }

void load_arm_model() {
    ArmModel m = arm_model_from_store();
    for (int i = 0; i < m.dof; i++) m.sign[i] = QvBaseData::joint_info[i].direction != 0 ? -1.0 : 1.0;
    arm().nodes.set_arm_model(m);
}

SpiSettings spi_settings(int fd) {
    SimArm& a = arm();
    std::lock_guard<std::mutex> lock(a.mtx);
    auto it = a.fds.find(fd);
    if (it == a.fds.end() || it->second.kind != Kind::Spi) return SpiSettings{false, 0, 0, 0};
    const Descriptor& d = it->second;
    return SpiSettings{true, d.spi_mode, d.spi_bits, d.spi_speed};
}

bool serial_termios(const char* path, struct termios* out) {
    SimArm& a = arm();
    std::lock_guard<std::mutex> lock(a.mtx);
    auto it = a.serial.find(path);
    if (it == a.serial.end() || out == nullptr) return false;
    *out = it->second.tio;
    return true;
}

std::vector<uint8_t> serial_written(const char* path) {
    SimArm& a = arm();
    std::lock_guard<std::mutex> lock(a.mtx);
    auto it = a.serial.find(path);
    return it == a.serial.end() ? std::vector<uint8_t>() : it->second.written;
}

int open_descriptors() {
    SimArm& a = arm();
    std::lock_guard<std::mutex> lock(a.mtx);
    return (int)a.fds.size();
}

// Keyed by the request alone, so it hits descriptors of any kind; a second call replaces the
// error. For SPI messages the request includes the transfer count, so a fault for one transfer
// leaves two-transfer messages working.
void fail_ioctl(unsigned long request, int err) {
    SimArm& a = arm();
    std::lock_guard<std::mutex> lock(a.mtx);
    a.ioctl_faults[request] = err;
}

void clear_faults() {
    SimArm& a = arm();
    std::lock_guard<std::mutex> lock(a.mtx);
    a.ioctl_faults.clear();
}

void reset() {
    SimArm& a = arm();
    {
        std::lock_guard<std::mutex> lock(a.mtx);
        a.ioctl_faults.clear();
        for (auto& port : a.serial) port.second.written.clear();
    }
    // The bridge comes after the pins: should on_pin see the reset line fall here, bridge.reset()
    // still puts the mode back to Application.
    a.gpio.reset();
    a.bridge.reset();
    a.nodes.reset();
}

} // namespace qv_sim

const QvHwOps* qv_sim_hw_ops(void) { return &qv_sim::kSimOps; }
