// The world's environment: step, gravity, date and the seeded generator,
// each checked before it is taken.
#include "internal.h"

namespace sim {

std::string checkSettings(const Settings &s) {
    if (!finite(s.step) || s.step < kMinStep || s.step > kMaxStep)
        return "step " + formatNumber(s.step) + " s is not from " + formatNumber(kMinStep) + " to " +
               formatNumber(kMaxStep) + " s";
    if (!finite(s.gravity) || s.gravity < 0 || s.gravity > kMaxGravity)
        return "gravity " + formatNumber(s.gravity) + " m/s^2 is not from 0 to " + formatNumber(kMaxGravity);
    if (!finite(s.mjd0)) return "the date is not a finite number";
    return {};
}

const Settings &World::settings() const { return impl_->settings; }

bool World::setStep(double seconds) {
    Settings s = impl_->settings;
    s.step = seconds;
    if (!checkSettings(s).empty()) return false;
    impl_->settings.step = seconds;
    return true;
}

bool World::setGravity(double g) {
    Settings s = impl_->settings;
    s.gravity = g;
    if (!checkSettings(s).empty()) return false;
    impl_->settings.gravity = g;
    return true;
}

void World::setSeed(uint64_t seed) {
    impl_->settings.seed = seed;
    impl_->random.seed(seed);
}

bool World::setDate(double mjd) {
    if (!finite(mjd)) return false;
    impl_->settings.mjd0 = mjd - impl_->simt / 86400.0;
    return true;
}

double World::date() const { return impl_->settings.mjd0 + impl_->simt / 86400.0; }

double World::rand() {
    // 53 random bits: uniform in [0, 1), the same on every platform for a seed.
    return static_cast<double>(impl_->random() >> 11) * (1.0 / 9007199254740992.0);
}

}  // namespace sim
