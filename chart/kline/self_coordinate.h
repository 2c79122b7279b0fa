#pragma once
// The value axis of an indicator sub-graph block: always linear, with the
// multiplier tick, decimals by indicator name and volume indicators scaled
// by the volume unit of the goods. T is CSelfGraph_Data or a subclass.

#include <string>

#include "y_coordinate.h"

// Indicators whose values are counts: labelled without decimals.
bool is_IntegerIndicator(const std::wstring& name);
// Volume indicators whose axis divides by the goods' volume unit.
bool is_VolumeIndicator(const std::wstring& name);

template <class T>
class CY_SelfCoordinate : public CY_Coordinate<T> {
public:
    CY_SelfCoordinate(plat::Window* host, T* data) : CY_Coordinate<T>(host, data) {}

    void set_IndexName(const std::wstring& name) { index_name_ = name; }
    const std::wstring& get_IndexName() const { return index_name_; }
    bool has_Decimals() const { return !is_IntegerIndicator(index_name_); }

    bool update_Ticks() override {
        if (this->data_T == nullptr || this->data_T->get_SourceDigits() == -1) return false;
        this->state.decimals = has_Decimals() ? this->data_T->get_SourceDigits() : 0;
        this->state.mode = kAxisLinear;
        this->state.unit_marker = true;
        this->state.whole_steps = true;
        return CY_Coordinate<T>::update_Ticks();
    }

    // Both ends are divided by the volume unit, so the lower labels of a
    // volume average agree with its upper ones.
    int set_Range(double high, double low) override {
        this->state.high = high;
        this->state.low = low;
        if (this->data_T != nullptr && is_VolumeIndicator(index_name_) && this->data_T->is_ScaleVolume()) {
            const int unit = this->data_T->get_SourceVolumeUnit();
            if (unit > 0) {
                if (!is_EmptyValue(high)) this->state.high = high / unit;
                if (!is_EmptyValue(low)) this->state.low = low / unit;
            }
        }
        const int digits = this->data_T ? this->data_T->get_SourceDigits() : -1;
        this->state.decimals = has_Decimals() ? digits : 0;
        return this->state.decimals;
    }

private:
    std::wstring index_name_;
};
