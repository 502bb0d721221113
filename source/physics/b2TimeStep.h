#pragma once

// One step of the world, as handed to the solvers.
struct b2TimeStep {
    float dt;              // seconds
    float inv_dt;          // 1 / dt, 0 when dt is not positive
    float dtRatio;         // dt times the previous step's inverse dt
    int velocityIterations;
    int positionIterations;
    bool warmStarting;
};
