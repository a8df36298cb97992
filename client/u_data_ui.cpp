// The widget side of unit u_data: the busy-window state callback.

#include "u_data.h"

#include "session/u_pop.h"

QPointer<TF_pop> PopForm;

void Tf_data::HttpState(const QString &state)
{
    if (state == QLatin1String("star")) {
        if (!PopForm) {
            PopForm = new TF_pop;
            // Made without owner; it goes with the data module, which lives for the run.
            connect(this, &QObject::destroyed, PopForm, [pop = PopForm] { delete pop.data(); });
        }
        PopForm->show();
    } else if (state == QLatin1String("end")) {
        if (PopForm)
            PopForm->close();
    }
}
