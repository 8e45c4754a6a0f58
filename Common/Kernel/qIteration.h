// The answer of an iteration callback: 0 goes on, any other value stops.
#pragma once

struct qIteration
{
    enum EType : unsigned int
    {
        Continue = 0,
        Stop = 1,
    };
};
