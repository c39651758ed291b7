// Shared by the facade tests: the topic table as the controller's peers see it,
// and a runner for the Cyclone peer program.
#ifndef MOVTOPIC_TEST_FACADE_PEER_UTIL_H
#define MOVTOPIC_TEST_FACADE_PEER_UTIL_H

#include <cstdio>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace facade_test {

// A type may serve several topics, as MoveConfig::MoveL does for three of them, so a row is
// identified by its topic and not by its type.
struct TopicRow
{
    const char* topic;
    const char* type;
};

// Every topic with its registered type, in creation order.
const TopicRow kTopics[] = {
    {"coordworktopic", "Frame::CoordWork"},
    {"coordtooltopic", "Frame::CoordTool"},
    {"coordworkautocalitopic", "Frame::AutoCali"},
    {"coordtoolautocalitopic", "Frame::AutoCali"},
    {"coordworklisttopic", "Frame::CoordWorkListUpdate"},
    {"coordtoollisttopic", "Frame::CoordToolListUpdate"},
    {"setautotooltopic", "Frame::SetAutoToolFrame"},
    {"paramsetvaluetopic", "ParameterConfig::ParamSetValue"},
    {"paramgetvaluetopic", "ParameterConfig::GetValue"},
    {"paramsetarraytopic", "ParameterConfig::ParameSetArray"},
    {"jointhardlimittopic", "Joint::LimitConfig"},
    {"jointsoftlimittopic", "Joint::LimitConfig"},
    {"jointconfigtopic", "Joint::Config"},
    {"armdhtopic", "Arm::DH"},
    {"armsetdhtopic", "Arm::SetDH"},
    {"armsetzerooffsettopic", "Arm::SetZeroOffset"},
    {"arminfotopic", "Arm::ArmConfigInfo"},
    {"setarminitposetopic", "Arm::SetArmInitPose"},
    {"armstatustopic", "Arm::ArmStatus"},
    {"requestconfigtopic", "Arm::RequestConfig"},
    {"askconfigtopic", "Arm::AskConfig"},
    {"modbustopic", "Arm::ModBus"},
    {"syssoftwareversiontopic", "SystemConfig::SoftwareVersion"},
    {"syscustomrobotictopic", "SystemConfig::CustomRobotic"},
    {"sysgetcontrlstatetopic", "SystemConfig::GetContrlState"},
    {"syscontrlstatetopic", "SystemConfig::ContrlState"},
    {"sysoperatearmtopic", "SystemConfig::OPerateArm"},
    {"sysjointodomtopic", "SystemConfig::JointOdom"},
    {"moveteachtopic", "MoveConfig::Teach"},
    {"movejtopic", "MoveConfig::MoveJ"},
    {"moveposetopic", "MoveConfig::Pose"},
    {"moveltopic", "MoveConfig::MoveL"},
    {"movestopic", "MoveConfig::MoveL"},
    {"movejptopic", "MoveConfig::MoveL"},
    {"movectopic", "MoveConfig::MoveC"},
    {"moveconfigtopic", "MoveConfig::Config"},
    {"moveteachnormaltopic", "MoveConfig::TeachNormal"},
    {"moveteachsteptopic", "MoveConfig::TeachStep"},
    {"movereachtopic", "MoveConfig::MoveReach"},
    {"movetrajecttoryconnecttopic", "MoveConfig::MoveTrajecttoryConnect"},
    {"movesetstartmutidragteachtopic", "MoveConfig::SetStartMutiDragTeach"},
    {"forcepositioncontroltopic", "MoveConfig::ForcePositionControl"},
    {"movecanfdtopic", "MoveConfig::MoveCanfd"},
};

// An exit code of -1 covers a peer that was never started as well as one ended by a signal. Lines
// are stored without their newline.
struct PeerRun
{
    int exit_code = -1;
    std::vector<std::string> lines;
};

// Starts the peer; lines() reads its output to the end and waits for it.
class Peer
{
public:
    // Returns at once, with the peer running beside the test. The command goes through the shell,
    // so args is split and expanded by its rules. Only standard output is captured.
    explicit Peer(const std::string& args)
    {
        const std::string command = std::string(MOVTOPIC_CYCLONE_PEER) + " " + args;
        pipe_ = popen(command.c_str(), "r");
    }
    // Blocks until the peer has ended, so a test that returns early still leaves no child process
    // behind.
    ~Peer()
    {
        finish();
    }
    // True says only that the shell was launched: a peer program that cannot be found shows up
    // later as exit code 127. After finish the answer is false again.
    bool started() const
    {
        return pipe_ != nullptr;
    }
    // May be called repeatedly; later calls return the stored result. The reference points into
    // this object and must not outlive it.
    const PeerRun& finish()
    {
        if (pipe_ != nullptr)
        {
            // fgets takes at most 511 characters at a time, so a longer line of output arrives as
            // several entries.
            char line[512];
            while (std::fgets(line, sizeof(line), pipe_) != nullptr)
            {
                std::string text(line);
                while (!text.empty() && text.back() == '\n')
                {
                    text.pop_back();
                }
                run_.lines.push_back(text);
            }
            // Comes after the end of the output, since closing the pipe earlier could kill a peer
            // that is still writing. pclose waits for the exit and yields the status.
            const int status = pclose(pipe_);
            pipe_ = nullptr;
            run_.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return run_;
    }

private:
    // Not null exactly while there is a child still to be waited for, which is what makes finish
    // safe to repeat.
    FILE* pipe_ = nullptr;
    PeerRun run_;
};

}  // namespace facade_test

#endif
